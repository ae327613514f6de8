<?php
// 200,000 calls that do next to nothing: half of a user method, half of an internal function.

class Counter
{
    private int $value = 0;

    public function add(int $amount): void
    {
        $this->value += $amount;
    }

    public function value(): int
    {
        return $this->value;
    }
}

$counter = new Counter();
for ($i = 0; $i < 100000; $i++) {
    $counter->add(abs($i - 50000));
}
echo $counter->value(), "\n";
