<?php
$customer = ['name' => 'Ada'];

echo "Hello, {$customer['nickname']}.\n";
