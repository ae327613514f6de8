<?php

namespace Blog;

final class Filters
{
    private array $chains = [];

    public function add(string $name, callable ...$filters): void
    {
        $this->chains[$name] = array_merge($this->chains[$name] ?? [], $filters);
    }

    public function apply(string $name, string $text): string
    {
        foreach ($this->chains[$name] ?? [] as $filter) {
            $text = $filter($text);
        }
        return $text;
    }
}
