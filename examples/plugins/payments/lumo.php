<?php
// Reports each payment of the example shop: its amount, whether it went through, and who asked for it.

$plugin = new LumoPlugin('payments', enabled: true);

$plugin->traceFunction('Shop::charge', null, function (array $call, array &$storage): void {
    $storage['charges'][] = [
        'amount' => $call['functionArgs'][0],
        'accepted' => $call['returnValue'],
        'from' => basename($call['calledFromFile']) . ':' . $call['calledFromLine'],
    ];
});
