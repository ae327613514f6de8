<?php

namespace Blog;

final class Database
{
    private const WORDS = 'engine request worker cache "quoted" socket template column *index* river window garden '
        . "signal isn't market lantern harbour -- meadow **compass** journey & pattern";

    private function __construct(private \PDO $pdo)
    {
    }

    public static function open(string $path): self
    {
        $isNew = !file_exists($path);
        $database = new self(new \PDO("sqlite:$path"));
        if ($isNew) {
            $database->fill();
        }
        return $database;
    }

    public function query(string $sql, array $values = []): array
    {
        $statement = $this->pdo->prepare($sql);
        $statement->execute($values);
        return $statement->fetchAll(\PDO::FETCH_ASSOC);
    }

    private function fill(): void
    {
        mt_srand(1);
        $this->pdo->exec('BEGIN;
            CREATE TABLE posts (id INTEGER PRIMARY KEY, title, author, body, tags, published);
            CREATE TABLE comments (post INTEGER, author, body);
            CREATE INDEX comments_by_post ON comments (post)');
        for ($id = 1; $id <= 200; $id++) {
            $body = implode("\n\n", array_map(fn () => self::words(60) . '.', range(1, 4)));
            $this->query('INSERT INTO posts VALUES (?, ?, ?, ?, ?, ?)',
                [$id, self::words(6), self::words(2), $body, self::words(3), 1700000000 + $id * 86400]);
            for ($i = mt_rand(0, 6); $i > 0; $i--) {
                $this->query('INSERT INTO comments VALUES (?, ?, ?)', [$id, self::words(2), self::words(25)]);
            }
        }
        $this->pdo->exec('COMMIT');
    }

    private static function words(int $count): string
    {
        $words = explode(' ', self::WORDS);
        return implode(' ', array_map(fn () => $words[mt_rand(0, count($words) - 1)], range(1, $count)));
    }
}
