<?php
require __DIR__ . '/shop.php';

$shop = new Shop();
$product = $_GET['product'] ?? 'tea';
if ($shop->charge($shop->price($product), '5500 0000 0000 0004')) {
    echo "Thank you.\n";
} else {
    monitor_custom_event_ex('payment', 'card declined', 'Lost sale', ['product' => $product]);
    echo "Your card was declined.\n";
}
