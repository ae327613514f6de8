<!doctype html>
<title>A blog</title>
<main>
<?php foreach ($posts as $post): ?>
    <?= $this->render('post', ['post' => $post]) ?>
<?php endforeach ?>
</main>
<aside>
<?php foreach ($tags as $tag => $count): ?>
    <?= $this->tagLink($tag) ?> (<?= number_format($count) ?>)
<?php endforeach ?>
</aside>
