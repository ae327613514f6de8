<?php
$db = new PDO('sqlite::memory:');
$db->exec("CREATE TABLE stock AS SELECT 'tea' AS product, 12 AS boxes");

$select = $db->prepare('SELECT boxes FROM stock WHERE product = :product');
$select->execute(['product' => $_GET['product'] ?? '']);
echo 'In stock: ', (int) $select->fetchColumn(), "\n";
