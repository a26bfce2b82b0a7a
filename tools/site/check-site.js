// Opens every page of the built site in headless Chromium and checks what a
// reader would notice: the page loads with no error in the console and asks
// nothing of the network, every image shows, every link within the site
// resolves (to a page and, with a #fragment, to an element on it), formulas
// are typeset, and every reference page shows its examples' output. Writes
// screenshots of the home page, a reference page and the vignette.
//
// Usage: node check-site.js SITE_DIR SHOTS_DIR [COUNTS_FILE]
// Chromium: $CHROMIUM, else `chromium` on PATH. Exits non-zero on any failure.
'use strict';
const fs = require('fs');
const http = require('http');
const path = require('path');
const { execFileSync } = require('child_process');
const { chromium } = require('playwright-core');

const [site, shots, countsFile] = process.argv.slice(2);
const types = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css',
  '.json': 'application/json', '.png': 'image/png', '.svg': 'image/svg+xml',
  '.woff': 'font/woff', '.woff2': 'font/woff2', '.ttf': 'font/ttf', '.xml': 'text/xml' };

function serve(root) {
  const server = http.createServer((req, res) => {
    const url = new URL(req.url, 'http://localhost');
    let file = path.join(root, decodeURIComponent(url.pathname));
    if (!file.startsWith(path.resolve(root))) { res.writeHead(403); res.end(); return; }
    if (fs.existsSync(file) && fs.statSync(file).isDirectory()) file = path.join(file, 'index.html');
    fs.readFile(file, (err, data) => {
      if (err) { res.writeHead(404); res.end('not found'); return; }
      res.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream' });
      res.end(data);
    });
  });
  return new Promise(resolve => server.listen(0, '127.0.0.1', () => resolve(server)));
}

function chromiumPath() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  return execFileSync('sh', ['-c', 'command -v chromium'], { encoding: 'utf8' }).trim();
}

async function main() {
  const server = await serve(path.resolve(site));
  const origin = `http://127.0.0.1:${server.address().port}`;
  const browser = await chromium.launch({
    executablePath: chromiumPath(),
    args: ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
           '--disable-component-update', '--disable-sync'],
  });
  const context = await browser.newContext({ viewport: { width: 1280, height: 900 } });
  const failures = [];
  const ids = new Map();        // page path -> ids on it
  const fragments = [];         // [from, target path, fragment]
  const queue = ['/index.html'];
  const seen = new Set(queue);
  let pages = 0;

  while (queue.length > 0) {
    const pagePath = queue.shift();
    const page = await context.newPage();
    const problems = [];
    page.on('console', m => {
      if (m.type() === 'error') problems.push(`console: ${m.text()} (${m.location().url})`);
    });
    page.on('pageerror', e => problems.push(`script error: ${e.message}`));
    await page.route('**/*', route => {
      const u = new URL(route.request().url());
      if (u.origin === origin) return route.continue();
      problems.push(`asks the network for ${u.href}`);
      return route.abort();
    });
    page.on('response', r => { if (r.status() >= 400) problems.push(`${r.status()} for ${r.url()}`); });
    const response = await page.goto(origin + pagePath, { waitUntil: 'networkidle' });
    if (!response || response.status() !== 200) problems.push(`loads with ${response && response.status()}`);
    // formulas are typeset once MathJax has finished its queue
    await page.evaluate(() => new Promise(done => {
      if (!window.MathJax || !window.MathJax.Hub) return done();
      window.MathJax.Hub.Queue(done);
    }));
    const facts = await page.evaluate(() => ({
      brokenImages: [...document.images].filter(i => !i.complete || i.naturalWidth === 0)
        .map(i => i.outerHTML.slice(0, 120)),
      links: [...document.querySelectorAll('a[href]')].map(a => a.href),
      ids: [...document.querySelectorAll('[id]')].map(e => e.id),
      math: document.querySelectorAll('.math').length,
      typeset: document.querySelectorAll('.MathJax_CHTML, .mjx-chtml').length,
      examples: (() => {
        const heading = document.querySelector('#ref-examples');
        return heading ? heading.parentElement.innerText : null;
      })(),
    }));
    for (const src of facts.brokenImages) problems.push(`image does not show: ${src}`);
    if (facts.math > 0 && facts.typeset === 0) problems.push('formulas are not typeset');
    if (/^\/reference\/(?!index\.html).+\.html$/.test(pagePath)) {
      if (facts.examples === null) problems.push('no examples');
      else if (!facts.examples.includes('#>')) problems.push("examples show no output");
    }
    ids.set(pagePath, new Set(facts.ids));
    for (const href of facts.links) {
      const u = new URL(href);
      if (u.origin !== origin) continue;
      let target = u.pathname.endsWith('/') ? u.pathname + 'index.html' : u.pathname;
      if (u.hash.length > 1) fragments.push([pagePath, target, decodeURIComponent(u.hash.slice(1))]);
      if (seen.has(target)) continue;
      seen.add(target);
      if (target.endsWith('.html')) queue.push(target);
      else {
        const r = await context.request.get(origin + target);
        if (r.status() !== 200) problems.push(`link to ${target} gives ${r.status()}`);
      }
    }
    const shot = { '/index.html': 'home', '/reference/select_sum.html': 'reference-select_sum',
                   '/articles/calvorn.html': 'vignette' }[pagePath];
    if (shot) await page.screenshot({ path: path.join(shots, `${shot}.png`), fullPage: true });
    await page.close();
    pages++;
    for (const p of problems) failures.push(`${pagePath}: ${p}`);
    console.log(`${problems.length === 0 ? 'ok  ' : 'FAIL'} ${pagePath}`);
  }
  for (const [from, target, fragment] of fragments) {
    const on = ids.get(target);
    if (on && !on.has(fragment)) failures.push(`${from}: link to ${target}#${fragment}, no such element`);
  }
  await browser.close();
  server.close();
  for (const f of failures) console.log(`  ${f}`);
  const failedPages = new Set(failures.map(f => f.split(':')[0])).size;
  console.log(`${pages - failedPages} passed, ${failedPages} failed (pages of the site)`);
  if (countsFile) fs.appendFileSync(countsFile, `${pages - failedPages} ${failedPages}\n`);
  process.exit(failures.length === 0 ? 0 : 1);
}

main().catch(e => { console.error(e); process.exit(1); });
