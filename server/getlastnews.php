<?php
// The news list ("conttype" = "all") and the newest item ("conttype" = "lastcode").

declare(strict_types=1);

require __DIR__ . '/newslib.php';

if (($_SERVER['REQUEST_METHOD'] ?? '') !== 'POST') {
    http_response_code(405);
    news_reply('');
}

$items = news_check_caller();

switch (news_field('conttype')) {
    case 'all':
        $records = [];
        foreach ($items as $item) {
            $records[] = news_record_field($item['id']) . '^' . news_record_field($item['title']) . '^'
                . news_record_field($item['date']);
        }
        $records[] = NEWS_OK;
        news_reply(implode(NEWS_SEPARATOR, $records));
    case 'lastcode':
        if (count($items) === 0) {
            news_reply(NEWS_OK);
        }
        $newest = reset($items);
        news_reply($newest['id'] . '^' . news_record_field($newest['title']) . NEWS_SEPARATOR . NEWS_OK);
    default:
        http_response_code(400);
        news_reply('BADREQUEST');
}
