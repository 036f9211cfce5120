<?php
// The HTML body of one news item, "$"-hex escaped.

declare(strict_types=1);

require __DIR__ . '/newslib.php';

if (($_SERVER['REQUEST_METHOD'] ?? '') !== 'POST') {
    http_response_code(405);
    news_reply('');
}

$items = news_check_caller();

$newsId = news_field('newsid');
if (!ctype_digit($newsId) || strlen($newsId) > 9 || !isset($items[(int)$newsId])) {
    news_fail('INVALIDNEWS');
}

// The file name comes from the number, never from the text the caller sent.
$bodyPath = news_data_dir() . '/bodies/' . (int)$newsId . '.html';
if (!is_file($bodyPath) || !is_readable($bodyPath)) {
    news_fail('INVALIDNEWS');
}
$body = @file_get_contents($bodyPath);
if ($body === false) {
    news_fail('CONNECTIONFAIL');
}

news_reply(news_escape_body(news_to_cp1252($body)) . NEWS_SEPARATOR . NEWS_OK);
