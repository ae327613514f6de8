<article id="post-<?= $post->id ?>">
    <h2><?= $this->link($post->url(), $this->filtered('title', $post->title)) ?></h2>
    <p><?= $this->filtered('title', $post->author) ?>, <?= $post->published()->format('j F Y') ?>,
        <?= $post->minutesToRead() ?> min</p>
    <?= $this->filtered('body', $post->body) ?>
    <p><?= implode(', ', array_map($this->tagLink(...), $post->tags())) ?></p>
<?php foreach ($post->comments as $comment): ?>
    <blockquote>
        <?= $this->filtered('comment', $comment['body']) ?>
        <cite><?= $this->filtered('title', $comment['author']) ?></cite>
    </blockquote>
<?php endforeach ?>
</article>
