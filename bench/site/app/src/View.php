<?php

namespace Blog;

final class View
{
    public function __construct(private string $directory, private Filters $filters)
    {
    }

    public function render(string $template, array $variables): string
    {
        extract($variables);
        ob_start();
        require "$this->directory/$template.php";
        return ob_get_clean();
    }

    private function filtered(string $name, string $text): string
    {
        return $this->filters->apply($name, $text);
    }

    private function link(string $url, string $html): string
    {
        return sprintf('<a href="%s">%s</a>', Formatting::escape($url), $html);
    }

    private function tagLink(string $tag): string
    {
        return $this->link('/?' . http_build_query(['tag' => $tag]), Formatting::escape($tag));
    }
}
