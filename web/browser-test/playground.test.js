// The playground in headless Chromium (the system's browser, driven by puppeteer-core): a
// result, an error's span and messages, the plot, the history, the shared link, the library's
// nesting bound in the browser's engine, and a screenshot that is not blank.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdir, writeFile } from 'node:fs/promises';
import { fileURLToPath } from 'node:url';
import puppeteer from 'puppeteer-core';
import { serve } from './static-server.js';

const root = fileURLToPath(new URL('../', import.meta.url));
const browserPath = process.env.CHROMIUM ?? '/usr/bin/chromium';
const screenshotPath = new URL('../test-results/playground.png', import.meta.url);

let browser;
let server;
let origin;
let page;

before(async () => {
  ({ server, origin } = await serve(root));
  browser = await puppeteer.launch({
    executablePath: browserPath,
    headless: true,
    // As root, as CI runs, Chromium starts only without its sandbox.
    args: [...(process.getuid?.() === 0 ? ['--no-sandbox'] : []), '--disable-gpu'],
  });
  page = await browser.newPage();
  await page.setViewport({ width: 900, height: 1100 });
  const problems = [];
  page.on('pageerror', (error) => problems.push(error.message));
  await page.goto(`${origin}/playground/index.html`);
  await page.waitForSelector('body[data-ready="true"]', { timeout: 30000 });
  assert.deepEqual(problems, []);
});

after(async () => {
  await browser?.close();
  server?.close();
});

async function enter(text) {
  await page.click('#input', { clickCount: 3 });
  await page.keyboard.press('Backspace');
  await page.type('#input', text);
  await page.keyboard.press('Enter');
}

const textOf = (selector) => page.$eval(selector, (e) => e.textContent);

test('a result, and the variables it leaves', async () => {
  await enter('a = １＋２*3');
  assert.equal(await textOf('#result'), '7');
  assert.equal(await page.$eval('#error', (e) => e.hidden), true);
  assert.deepEqual(
    await page.$$eval('#variables tbody tr', (rows) => rows.map((r) => r.innerText.split('\t'))),
    [['a', '7']],
  );
});

test('an error: its span marked and selected, its messages in English and Chinese', async () => {
  await enter('a * 2 + 1/0');
  assert.equal(await textOf('#result'), 'Error');
  assert.equal(await textOf('#echo mark'), '/');
  assert.equal(await textOf('#echo'), 'a * 2 + 1/0');
  assert.deepEqual(
    await page.$eval('#input', (e) => [e.selectionStart, e.selectionEnd]),
    [9, 10],
  );
  assert.equal(await textOf('#error-en'), 'Error 5: an invalid argument or operand');
  assert.match(await textOf('#error-zh'), /^错误号：5 错误信息：函数自变量参数/);
  assert.equal(await textOf('#error-hint'), 'division by zero');

  await enter('😀 + 1');
  assert.equal(await textOf('#echo mark'), '😀');
});

test('a formula in x is plotted, its error points left out', async () => {
  await enter('a / x');
  assert.equal(await page.$eval('#plot-section', (e) => e.hidden), false);
  const points = Number(await page.$eval('#plot', (e) => e.dataset.points));
  assert.ok(points > 300 && points <= 400, `${points} points`);
  const inked = await page.$eval('#plot', (canvas) => {
    const { data } = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height);
    let count = 0;
    for (let i = 3; i < data.length; i += 4) if (data[i] !== 0) ++count;
    return count;
  });
  assert.ok(inked > 500, `${inked} pixels drawn`);
  assert.equal(await textOf('#result'), 'Error', 'x reads as 0 until assigned');

  await enter('a + 1');
  assert.equal(await page.$eval('#plot-section', (e) => e.hidden), true);
});

test('the history walks back and forth', async () => {
  await page.click('#input', { clickCount: 3 });
  await page.keyboard.press('Backspace');
  await page.keyboard.press('ArrowUp');
  assert.equal(await page.$eval('#input', (e) => e.value), 'a + 1');
  await page.keyboard.press('ArrowUp');
  assert.equal(await page.$eval('#input', (e) => e.value), 'a / x');
  await page.keyboard.press('ArrowDown');
  assert.equal(await page.$eval('#input', (e) => e.value), 'a + 1');
});

test('the shared link carries the text and evaluates it on opening', async () => {
  await enter('sqrt(2) * 2 \' twice √2');
  const link = await page.$eval('#share', (e) => e.href);
  const other = await browser.newPage();
  await other.goto(link);
  await other.waitForSelector('body[data-ready="true"]');
  assert.equal(await other.$eval('#input', (e) => e.value), 'sqrt(2) * 2 \' twice √2');
  assert.equal(await other.$eval('#result', (e) => e.textContent), '2.82842712474619');
  await other.close();
});

test('500 nested groups evaluate and prepare in the browser; 501 are an overflow', async () => {
  const outcome = await page.evaluate(async () => {
    const { createEvaluator } = await import('/dist/index.js');
    const calc = await createEvaluator();
    const nested = (n) => '('.repeat(n) + '2' + ')'.repeat(n);
    const out = [calc.evaluate(nested(500)), calc.prepare(nested(500)).evaluateNumber()];
    out.push(calc.evaluate(nested(501)), calc.errorNumber);
    calc.dispose();
    return out;
  });
  assert.deepEqual(outcome, ['2', 2, 'Error', 6]);
});

test('the screenshot is not blank', async () => {
  await enter('y = 3*sin(x) + x/2');
  const png = await page.screenshot({ fullPage: true });
  await mkdir(new URL('./', screenshotPath), { recursive: true });
  await writeFile(screenshotPath, png);
  // Decoded by the browser itself: a page of text and a plot has many colours.
  const colours = await page.evaluate(async (base64) => {
    const image = new Image();
    image.src = `data:image/png;base64,${base64}`;
    await image.decode();
    const canvas = new OffscreenCanvas(image.width, image.height);
    const context = canvas.getContext('2d');
    context.drawImage(image, 0, 0);
    const { data } = context.getImageData(0, 0, image.width, image.height);
    const seen = new Set();
    for (let i = 0; i < data.length; i += 4 * 7) seen.add((data[i] << 16) | (data[i + 1] << 8) | data[i + 2]);
    return seen.size;
  }, Buffer.from(png).toString('base64'));
  assert.ok(colours >= 16, `${colours} colours`);
});
