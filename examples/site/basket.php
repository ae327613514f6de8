<?php
require __DIR__ . '/shop.php';

function total(Shop $shop, array $basket): string
{
    $sum = 0;
    foreach ($basket as $product => $count) {
        $sum += $count * $shop->price($product);
    }
    return number_format($sum, 2);
}

echo 'To pay: ' . total(new Shop(), ['tea' => 2, 'coffee' => 1]) . "\n";
yent_codetracing_event('basket shown');
