<?php
// A blog's front page: autoloading, a database, filters over text, and templates.

spl_autoload_register(function (string $class): void {
    require __DIR__ . '/src/' . str_replace('Blog\\', '', $class) . '.php';
});

$filters = new Blog\Filters();
Blog\Formatting::register($filters);
$posts = new Blog\PostRepository(Blog\Database::open(sys_get_temp_dir() . '/blog.sqlite'));

header('Content-Type: text/html; charset=utf-8');
echo (new Blog\View(__DIR__ . '/templates', $filters))->render('front', [
    'posts' => $posts->latest(25),
    'tags' => $posts->tagCounts(),
]);
