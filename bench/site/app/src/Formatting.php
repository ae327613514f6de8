<?php

namespace Blog;

final class Formatting
{
    public static function register(Filters $filters): void
    {
        $filters->add('title', 'ucwords', self::escape(...), self::typography(...));
        $filters->add('body', self::escape(...), self::typography(...), self::emphasis(...), self::paragraphs(...));
        $filters->add('comment', fn ($text) => wordwrap($text, 60), self::escape(...), self::emphasis(...), 'nl2br');
    }

    public static function escape(string $text): string
    {
        return htmlspecialchars($text, ENT_QUOTES | ENT_HTML5);
    }

    public static function slug(string $text): string
    {
        return trim(preg_replace('/[^a-z0-9]+/', '-', strtolower($text)), '-');
    }

    private static function typography(string $text): string
    {
        $text = preg_replace('/&quot;(.+?)&quot;/', '&ldquo;$1&rdquo;', $text);
        return strtr($text, [' -- ' => ' &ndash; ', '&apos;' => '&rsquo;']);
    }

    private static function emphasis(string $text): string
    {
        return preg_replace_callback('/(\*{1,2})(\w+)\1/', function (array $match): string {
            $tag = $match[1] === '*' ? 'em' : 'strong';
            return "<$tag>$match[2]</$tag>";
        }, $text);
    }

    private static function paragraphs(string $text): string
    {
        return implode("\n", array_map(fn ($part) => '<p>' . ucfirst(trim($part)) . '</p>', explode("\n\n", $text)));
    }
}
