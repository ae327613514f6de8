<?php

namespace Blog;

final class PostRepository
{
    public function __construct(private Database $database)
    {
    }

    /** @return Post[] */
    public function latest(int $count): array
    {
        return array_map(
            fn (array $row) => new Post($row, $this->comments($row['id'])),
            $this->database->query('SELECT * FROM posts ORDER BY published DESC LIMIT ?', [$count]),
        );
    }

    public function tagCounts(): array
    {
        $counts = [];
        foreach ($this->database->query('SELECT tags FROM posts') as $row) {
            foreach ((new Post($row, []))->tags() as $tag) {
                $counts[$tag] = ($counts[$tag] ?? 0) + 1;
            }
        }
        uksort($counts, fn ($a, $b) => $counts[$b] <=> $counts[$a] ?: strcmp($a, $b));
        return $counts;
    }

    private function comments(int $post): array
    {
        return $this->database->query('SELECT author, body FROM comments WHERE post = :post', ['post' => $post]);
    }
}
