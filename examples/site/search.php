<?php
require __DIR__ . '/shop.php';

echo 'Found: ', implode(', ', new Shop()->search($_GET['q'] ?? '')), "\n";
