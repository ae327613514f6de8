<?php

namespace Blog;

final class Post
{
    public function __construct(private array $row, public readonly array $comments)
    {
    }

    public function __get(string $name): mixed
    {
        return $this->row[$name];
    }

    public function published(): \DateTimeImmutable
    {
        return new \DateTimeImmutable('@' . $this->row['published']);
    }

    public function url(): string
    {
        return sprintf('/%s/%s', $this->published()->format('Y/m'), Formatting::slug($this->title));
    }

    public function tags(): array
    {
        return array_unique(array_filter(array_map(Formatting::slug(...), explode(' ', $this->row['tags']))));
    }

    public function minutesToRead(): int
    {
        return (int) ceil(str_word_count($this->body) / 200);
    }
}
