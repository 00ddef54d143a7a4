// Firefox ESR driven by puppeteer-core over WebDriver BiDi, for the web
// tests' Python side (tools/browser/engines.py): one JSON request a line on
// stdin, one JSON answer a line on stdout ({value} or {error}), in order.
//
//   node tools/browser/firefox_bridge.js PUPPETEER_FOLDER
//
// PUPPETEER_FOLDER holds node_modules/puppeteer-core (scripts/build-web.sh
// installs it into build-web/puppeteer). The browser is Debian's
// /usr/bin/firefox-esr; puppeteer-core downloads none.
'use strict';
const path = require('path');
const readline = require('readline');

const puppeteer = require(path.join(process.argv[2], 'node_modules', 'puppeteer-core'));

let browser = null;
let page = null;
let preload = null;
const consoleLines = [];
const requests = [];

function watch(p) {
  p.on('console', (m) => consoleLines.push(m.type() + ': ' + m.text()));
  p.on('pageerror', (e) => consoleLines.push('pageerror: ' + String(e && e.message || e)));
  p.on('request', (r) => requests.push(r.url()));
}

const ops = {
  async launch({ prefs, width, height }) {
    browser = await puppeteer.launch({
      browser: 'firefox',
      executablePath: '/usr/bin/firefox-esr',
      headless: true,
      env: process.env,
      extraPrefsFirefox: prefs,
      args: ['--width=' + width, '--height=' + height],
    });
    page = (await browser.pages())[0] || await browser.newPage();
    await page.setViewport({ width, height });
    watch(page);
    return (await browser.version());
  },

  // Loads url with before run in each of its documents ahead of their own
  // scripts; the requests are
  // counted anew from here.
  async open({ url, before }) {
    if (preload) await page.removeScriptToEvaluateOnNewDocument(preload.identifier);
    preload = await page.evaluateOnNewDocument(before);
    requests.length = 0;
    // The old page is left for a blank one first, rather than reloaded or
    // replaced at once: a page whose audio ran, replaced straight away, can
    // leave headless Firefox's next page without an answer.
    if (page.url() !== 'about:blank') await page.goto('about:blank', { waitUntil: 'load' });
    await page.goto(url, { waitUntil: 'load' });
    return null;
  },

  // A function body, as Selenium's execute_script takes it, with its
  // arguments; its value comes back as JSON (undefined as null).
  async run({ script, args }) {
    const value = await page.evaluate('(function () {' + script + '\n}).apply(null, ' + JSON.stringify(args) + ')');
    return value === undefined ? null : value;
  },

  // Each press: [modifiers..., key], the modifiers held around the key.
  async press({ presses }) {
    for (const keys of presses) {
      const mods = keys.slice(0, -1);
      for (const m of mods) await page.keyboard.down(m);
      await page.keyboard.press(keys[keys.length - 1]);
      for (const m of mods.reverse()) await page.keyboard.up(m);
    }
    return null;
  },

  async type({ text }) {
    await page.keyboard.type(text);
    return null;
  },

  async click({ x, y, touch }) {
    if (touch) await page.touchscreen.tap(x, y);
    else await page.mouse.click(x, y);
    return null;
  },

  async upload({ selector, file }) {
    const input = await page.$(selector);
    if (!input) throw new Error('no element ' + selector);
    await input.uploadFile(file);
    return null;
  },

  async hide({ seconds }) {
    const other = await browser.newPage();
    await other.bringToFront();
    await new Promise((resolve) => setTimeout(resolve, seconds * 1000));
    await other.close();
    await page.bringToFront();
    return null;
  },

  async events() { return consoleLines.splice(0); },
  async requests() { return requests.slice(); },
  async screenshot() { return await page.screenshot({ encoding: 'base64' }); },

  async close() {
    if (browser) await browser.close();
    browser = null;
    return null;
  },
};

const lines = readline.createInterface({ input: process.stdin });
let queue = Promise.resolve();
lines.on('line', (line) => {
  queue = queue.then(async () => {
    let answer;
    try {
      const request = JSON.parse(line);
      answer = { value: await ops[request.op](request) };
    } catch (e) {
      answer = { error: String(e && e.stack || e) };
    }
    process.stdout.write(JSON.stringify(answer) + '\n');
  });
});
lines.on('close', () => queue.then(async () => {
  if (browser) await browser.close().catch(() => {});
  process.exit(0);
}));
