<?php
// Shared by getlastnews.php and getnewsdetails.php: reading the data folder, checking the caller,
// and writing replies in the client's 8-bit Windows-1252 form.

declare(strict_types=1);

const NEWS_SEPARATOR = "\xAF";
const NEWS_OK = "OK";
const NEWS_TIER_CODES = ['BM', 'BP', 'BG'];

function news_data_dir(): string
{
    $configured = getenv('QUILLON_NEWS_DATA');
    return ($configured !== false && $configured !== '') ? $configured : __DIR__ . '/data';
}

// Ends the request with exactly these bytes.
function news_reply(string $bytes): never
{
    header('Content-Type: text/plain; charset=windows-1252');
    header('Cache-Control: no-store');
    echo $bytes;
    exit;
}

function news_fail(string $word): never
{
    news_reply($word);
}

function news_field(string $name): string
{
    $value = $_POST[$name] ?? '';
    return is_string($value) ? $value : '';
}

// UTF-8 text becomes Windows-1252; text that is not valid UTF-8 is taken as Windows-1252 already.
// Characters that Windows-1252 cannot hold become "?".
function news_to_cp1252(string $text): string
{
    if (preg_match('//u', $text) !== 1) {
        return $text;
    }
    static $high = [
        0x20AC => 0x80, 0x201A => 0x82, 0x0192 => 0x83, 0x201E => 0x84, 0x2026 => 0x85, 0x2020 => 0x86,
        0x2021 => 0x87, 0x02C6 => 0x88, 0x2030 => 0x89, 0x0160 => 0x8A, 0x2039 => 0x8B, 0x0152 => 0x8C,
        0x017D => 0x8E, 0x2018 => 0x91, 0x2019 => 0x92, 0x201C => 0x93, 0x201D => 0x94, 0x2022 => 0x95,
        0x2013 => 0x96, 0x2014 => 0x97, 0x02DC => 0x98, 0x2122 => 0x99, 0x0161 => 0x9A, 0x203A => 0x9B,
        0x0153 => 0x9C, 0x017E => 0x9E, 0x0178 => 0x9F,
    ];
    if (str_starts_with($text, "\xEF\xBB\xBF")) {
        $text = substr($text, 3);
    }
    $out = '';
    foreach (preg_split('//u', $text, -1, PREG_SPLIT_NO_EMPTY) as $char) {
        $code = news_code_point($char);
        if ($code < 0x80 || ($code >= 0xA0 && $code <= 0xFF)) {
            $out .= chr($code);
        } else {
            $out .= isset($high[$code]) ? chr($high[$code]) : '?';
        }
    }
    return $out;
}

function news_code_point(string $char): int
{
    $bytes = array_values(unpack('C*', $char));
    switch (count($bytes)) {
        case 1:
            return $bytes[0];
        case 2:
            return (($bytes[0] & 0x1F) << 6) | ($bytes[1] & 0x3F);
        case 3:
            return (($bytes[0] & 0x0F) << 12) | (($bytes[1] & 0x3F) << 6) | ($bytes[2] & 0x3F);
        default:
            return (($bytes[0] & 0x07) << 18) | (($bytes[1] & 0x3F) << 12) | (($bytes[2] & 0x3F) << 6)
                | ($bytes[3] & 0x3F);
    }
}

// A field of a list record may hold neither "^" nor the separator byte.
function news_record_field(string $text): string
{
    return str_replace(['^', NEWS_SEPARATOR, "\r", "\n"], ' ', news_to_cp1252($text));
}

// publishers.ini: one section per publisher id, with the product codes (and optionally the tier codes)
// it may ask for. Returns null when the file cannot be read.
function news_publishers(): ?array
{
    $path = news_data_dir() . '/publishers.ini';
    if (!is_file($path) || !is_readable($path)) {
        return null;
    }
    $sections = @parse_ini_file($path, true, INI_SCANNER_RAW);
    return is_array($sections) ? $sections : null;
}

function news_list_value(array $section, string $key, array $default): array
{
    if (!isset($section[$key]) || !is_string($section[$key])) {
        return $default;
    }
    return array_values(array_filter(array_map('trim', explode(',', $section[$key])), 'strlen'));
}

// news.txt: one item per line, "id^title^date", newest id largest. Lines starting with ";" or "#" and
// lines whose id is not a number are skipped. Returns null when the file cannot be read.
function news_items(): ?array
{
    $path = news_data_dir() . '/news.txt';
    if (!is_file($path) || !is_readable($path)) {
        return null;
    }
    $lines = @file($path, FILE_IGNORE_NEW_LINES);
    if ($lines === false) {
        return null;
    }
    $items = [];
    foreach ($lines as $line) {
        $line = rtrim($line, "\r");
        if ($line === '' || $line[0] === ';' || $line[0] === '#') {
            continue;
        }
        $fields = explode('^', $line);
        $id = trim($fields[0]);
        if (!ctype_digit($id) || strlen($id) > 9) {
            continue;
        }
        $items[(int)$id] = [
            'id' => (string)(int)$id,
            'title' => $fields[1] ?? '',
            'date' => $fields[2] ?? '',
        ];
    }
    krsort($items, SORT_NUMERIC);
    return $items;
}

// Checks the caller's publisher id, product code and tier code; answers the error word and ends the
// request when they do not match the data folder. Returns the news items on success.
function news_check_caller(): array
{
    $publishers = news_publishers();
    $items = news_items();
    if ($publishers === null || $items === null) {
        news_fail('CONNECTIONFAIL');
    }
    $publisherId = news_field('memusername');
    if ($publisherId === '' || !array_key_exists($publisherId, $publishers) || !is_array($publishers[$publisherId])) {
        news_fail('INVALIDUSER');
    }
    $publisher = $publishers[$publisherId];
    $products = news_list_value($publisher, 'products', []);
    $tiers = news_list_value($publisher, 'tiers', NEWS_TIER_CODES);
    $tier = news_field('prodtype');
    if (!in_array(news_field('prodcode'), $products, true) || !in_array($tier, NEWS_TIER_CODES, true)
        || !in_array($tier, $tiers, true)) {
        news_fail('INVALIDPRODUCT');
    }
    return $items;
}

// "$" and every byte that must not travel raw become "$" and two hex digits: the separator byte, control
// bytes other than CR, LF and TAB, and the blanks at the very start (the client trims those).
function news_escape_body(string $body): string
{
    $out = '';
    $leading = true;
    $length = strlen($body);
    for ($i = 0; $i < $length; $i++) {
        $byte = ord($body[$i]);
        $leading = $leading && $byte <= 0x20;
        $control = $byte < 0x20 && $byte !== 0x09 && $byte !== 0x0A && $byte !== 0x0D;
        if ($byte === 0x24 || $byte === 0xAF || $byte === 0x7F || $control || $leading) {
            $out .= sprintf('$%02X', $byte);
        } else {
            $out .= $body[$i];
        }
    }
    return $out;
}
