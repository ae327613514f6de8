<?php
// A very small shop, with a few things wrong.

final class Shop
{
    private const PRICES = ['tea' => 4.5, 'coffee' => 6.0];

    public function search(string $word): array
    {
        usleep(120_000); // The index is missing.
        return array_filter(array_keys(self::PRICES), fn ($name) => str_contains($name, $word));
    }

    public function price(string $product): float
    {
        return self::PRICES[$product] ?? 0.0;
    }

    public function charge(float $amount, #[SensitiveParameter] string $card): bool
    {
        return str_starts_with($card, '4');
    }
}
