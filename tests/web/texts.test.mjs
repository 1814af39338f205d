// The page's texts: the dialog's Japanese texts exactly as the resource
// script holds them, English ones where lmx-update says the same in its
// words, every state with a text in both languages, the language choice,
// and a page that fetches nothing from elsewhere.
import assert from 'node:assert/strict';
import { readdirSync, readFileSync, statSync } from 'node:fs';
import path from 'node:path';
import test from 'node:test';

import { chooseLanguage } from '../../web/page/language.js';
import { STATES } from '../../web/page/page_view.js';
import { progressPosition } from '../../web/page/page_controller.js';

const texts = JSON.parse(readFileSync(process.env.LMX_PAGE_TEXTS, 'utf8'));
const rc = readFileSync(new URL('../../res/updater.rc', import.meta.url), 'utf8');
const po = readFileSync(new URL('../../cli/po/ja.po', import.meta.url), 'utf8');

// The string table's entries, in the resource script's own escaped form.
function asRcString(text) {
  return '"' + text.replace(/\r/g, '\\r').replace(/\n/g, '\\n') + '"';
}

test('the Japanese state texts are the string table entries 1011 and 1101 to 1107, CR LF included', () => {
  const ids = texts.stringIds;
  assert.deepEqual(Object.values(ids).sort(), [1011, 1101, 1102, 1103, 1104, 1105, 1106, 1107]);
  for (const key of Object.keys(ids)) {
    assert.ok(rc.includes(asRcString(texts.ja[key])), `${key} (${ids[key]}) is not the resource script's text`);
  }
  assert.ok(texts.ja.failed.endsWith('\r\n\r\n'), 'string 1107 lost its two closing line breaks');
  assert.ok(texts.ja.updating.includes('．．．\r\n\r\n\r\n'), 'string 1104 lost its blank lines');
});

test("the start button, caption and version label are the dialog's", () => {
  assert.equal(texts.ja.start, 'アップデート開始');
  assert.equal(texts.ja.title, 'LMX-A20／LMX-B20用ファームウェア・バージョンアップソフト');
  assert.equal(texts.ja['message-frame'], 'メッセージ');
  assert.equal(texts.ja.version, 'Version 2.00');
});

test('every state has its text in both languages, and no text is empty', () => {
  const stateTexts = STATES.filter((state) => state !== 'wait-disconnect');
  for (const language of ['ja', 'en']) {
    for (const key of [...stateTexts, 'several', 'description', 'start', 'connect']) {
      assert.ok(texts[language][key] && texts[language][key].trim(), `${language}: no text for ${key}`);
    }
  }
  assert.deepEqual(Object.keys(texts.ja).sort(), Object.keys(texts.en).sort());
});

// A text as a msgid of the catalog spells it.
function asMsgid(text) {
  return `msgid ""\n"${text.split('\n').join('\\n"\n"')}\\n"`;
}

test("English texts take lmx-update's words where they say the same", () => {
  assert.ok(po.includes(asMsgid(texts.en.completed)), "completed is not one of lmx-update's messages");
  // The page adds what a terminal has no need for: keep the tab open.
  const [said, added] = texts.en.updating.split('\n\nKeep ');
  assert.ok(po.includes(asMsgid(said)), "updating does not begin with lmx-update's message");
  assert.equal(added, 'this tab open until the update has finished.');
  assert.ok(texts.en['no-device'].includes('Connect the printer (LMX-A20 or LMX-B20) to this computer'));
});

test('the unsupported sentence names the browsers and both alternatives', () => {
  for (const language of ['ja', 'en']) {
    const sentence = texts[language].unsupported;
    for (const name of ['Chrome', 'Edge', 'HTTPS', 'LMXFirmwareUpdater.exe', 'lmx-update']) {
      assert.ok(sentence.includes(name), `${language}: ${name} missing`);
    }
  }
});

// search, the browser's languages, the page's language
const LANGUAGES = [
  ['', ['ja-JP', 'en-US'], 'ja'],
  ['', ['ja'], 'ja'],
  ['', ['en-US', 'ja-JP'], 'en'],
  ['', ['de-DE'], 'en'],
  ['', [], 'en'],
  ['?lang=ja', ['en-US'], 'ja'],
  ['?lang=en', ['ja-JP'], 'en'],
  ['?lang=fr', ['ja-JP'], 'ja'],
  ['?x=1&lang=en', ['ja'], 'en'],
];

for (const [search, languages, expected] of LANGUAGES) {
  test(`language: "${search}" with [${languages}] gives ${expected}`, () => {
    assert.equal(chooseLanguage(search, languages), expected);
  });
}

test("progress positions are the dialog's: 10 plus half the percentage", () => {
  assert.deepEqual([0, 33, 66, 100].map(progressPosition), [10, 26, 43, 60]);
});

// Every file of the built page folder, by its path inside it.
function pageFiles(dir, under = '') {
  return readdirSync(path.join(dir, under)).flatMap((name) => {
    const file = path.join(under, name);
    return statSync(path.join(dir, file)).isDirectory() ? pageFiles(dir, file) : [file];
  });
}

test('the page loads nothing from another site', () => {
  const dir = process.env.LMX_PAGE_DIR;
  const ours = pageFiles(dir).filter((name) => /\.(html|css|js|webmanifest)$/.test(name) && !name.endsWith('lmx_updater.js'));
  assert.ok(ours.includes('index.html'));
  assert.ok(ours.includes('sw.js'));
  for (const name of ours) {
    const body = readFileSync(path.join(dir, name), 'utf8');
    // The service worker passes on its own origin's requests only.
    const external = body.match(/(src|href)\s*=\s*["']?(https?:)?\/\/|url\(\s*["']?(https?:)?\/\/|import\s*\(?\s*["'](https?:)?\/\/|fetch\((?!request\))|"(https?:)?\/\//g);
    assert.equal(external, null, `${name} reaches out: ${external}`);
  }
});

test('index.html says in both languages what a browser that cannot run the page needs, before any script ran', () => {
  const page = readFileSync(path.join(process.env.LMX_PAGE_DIR, 'index.html'), 'utf8');
  const message = page.match(/<p id="message"[^>]*>([\s\S]*?)<\/p>/)[1];
  const shown = message.replace(/<[^>]+>/g, '').replace(/&#x27;/g, "'").replace(/&quot;/g, '"').replace(/&amp;/g, '&');
  assert.equal(shown, `${texts.ja.unsupported}\n\n${texts.en.unsupported}`);
  assert.match(page, /<div id="buttons" class="buttons" hidden>/, 'blank buttons show before the script ran');
});

test("index.html loads every file from its build's release folder, named by the release's content", () => {
  const dir = process.env.LMX_PAGE_DIR;
  const page = readFileSync(path.join(dir, 'index.html'), 'utf8');
  const releases = readdirSync(path.join(dir, 'v'));
  assert.equal(releases.length, 1, `one release in ${dir}/v`);
  assert.match(releases[0], /^[0-9a-f]{16}$/);
  const loaded = [...page.matchAll(/(?:src|href)="([^"]+)"/g)].map((match) => match[1]);
  assert.ok(loaded.length >= 5, `${loaded}`);
  for (const file of loaded) {
    assert.ok(file.startsWith(`v/${releases[0]}/`), `${file} is not in the release folder`);
    assert.ok(statSync(path.join(dir, file)).isFile(), `${file} is missing`);
  }
  // The module's two halves side by side: the loader finds the .wasm beside itself.
  for (const half of ['lmx_updater.js', 'lmx_updater.wasm']) {
    assert.ok(statSync(path.join(dir, 'v', releases[0], half)).isFile(), half);
  }
  assert.deepEqual(readdirSync(dir).sort(), ['index.html', 'sw.js', 'v']);
});
