#!/usr/bin/env node
// Times the page in headless Chromium, as medians of 10: from navigation
// start until the editors accept input and the engine has loaded the
// preloaded database (target: under 300 ms); and a project of a 10000-row
// relation of 8 columns onto 2 of them, from Ctrl-Enter until the result
// table is drawn (target: under 50 ms). Beside each, the page faults that
// Chromium's processes took, all of them together, as /proc counts them.
//
//     node bench/page.mjs [--page build/web/raeval.html] [--runs 10]
//
// It builds nothing: build the page first (cmake --workflow --preset web).

import { createRequire } from 'node:module';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { parseArgs } from 'node:util';

const root = path.dirname(path.dirname(new URL(import.meta.url).pathname));
const require = createRequire(path.join(root, 'web', 'package.json'));
const puppeteer = require('puppeteer-core');

const { values: options } = parseArgs({
  options: {
    page: { type: 'string', default: path.join(root, 'build', 'web', 'raeval.html') },
    runs: { type: 'string', default: '10' },
  },
});
const runs = Number(options.runs);
const TARGETS = { load: 300, project: 50 };

function chromiumPath() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  return execFileSync('sh', ['-c', 'command -v chromium || command -v chromium-browser'])
    .toString().trim();
}

// Minor and major faults of `pid` and every process under it.
function faultsUnder(pid) {
  const parents = new Map();
  const faults = new Map();
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = fs.readFileSync(`/proc/${entry}/stat`, 'utf8');
      // The command name, in parentheses, may hold blanks: fields follow it.
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      parents.set(Number(entry), Number(fields[1]));
      faults.set(Number(entry), Number(fields[7]) + Number(fields[9]));
    } catch {
      // The process ended while it was read.
    }
  }
  let total = 0;
  for (const [process, count] of faults) {
    for (let at = process; at > 1; at = parents.get(at) ?? 0) {
      if (at === pid) {
        total += count;
        break;
      }
    }
  }
  return total;
}

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = sorted.length >> 1;
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};

function projectDatabase() {
  const columns = Array.from({ length: 8 }, (_, at) => `c${at + 1} ${at % 2 ? 'char(12)' : 'int'}`);
  const lines = ['project(R, c1, c2)', `R(${columns.join(', ')})`];
  for (let row = 0; row < 10000; ++row) {
    lines.push(Array.from({ length: 8 }, (_, at) => (at % 2 ? `t${(row * 7919 + at) % 100000}` : String((row * 31 + at) % 20011))).join(','));
  }
  return lines.join('\n') + '\n\n';
}

async function ready(page) {
  await page.waitForSelector('body[data-ready="true"]', { timeout: 30000 });
}

async function measureLoads(browser, url, pid) {
  const times = [];
  const faults = [];
  for (let run = 0; run < runs; ++run) {
    const page = await browser.newPage();
    const before = faultsUnder(pid);
    await page.goto(url);
    await ready(page);
    faults.push(faultsUnder(pid) - before);
    times.push(await page.evaluate(() => performance.getEntriesByName('raeval-ready')[0].startTime));
    await page.close();
  }
  return { ms: median(times), faults: median(faults) };
}

async function measureProject(browser, url, pid) {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'raeval-bench-'));
  const file = path.join(folder, 'project.db');
  fs.writeFileSync(file, projectDatabase());
  const page = await browser.newPage();
  await page.goto(url);
  await ready(page);
  const input = await page.$('#file-input');
  await input.uploadFile(file);
  await page.waitForFunction(() => window.raeval.text('statements').startsWith('project(R, c1, c2)'));
  await page.evaluate(() => {
    document.addEventListener('keydown', (event) => {
      if (event.key === 'Enter' && (event.ctrlKey || event.metaKey)) window.benchStart = performance.now();
    }, { capture: true });
  });
  const times = [];
  const faults = [];
  for (let run = 0; run < runs + 1; ++run) {
    const runsBefore = await page.$eval('#results', (results) => Number(results.dataset.runs));
    await page.click('#statements-editor .cm-content');
    const before = faultsUnder(pid);
    await page.keyboard.down('Control');
    await page.keyboard.press('Enter');
    await page.keyboard.up('Control');
    await page.waitForFunction((n) => Number(document.querySelector('#results').dataset.runs) > n, {}, runsBefore);
    const drawn = await page.evaluate(() => {
      const marks = performance.getEntriesByName('raeval-drawn');
      const rows = document.querySelectorAll('#results table tbody tr').length;
      return { ms: marks[marks.length - 1].startTime - window.benchStart, rows };
    });
    if (drawn.rows === 0) throw new Error('the project drew no rows');
    // The first run warms the engine's code up; it is not counted.
    if (run > 0) {
      times.push(drawn.ms);
      faults.push(faultsUnder(pid) - before);
    }
  }
  await page.close();
  fs.rmSync(folder, { recursive: true, force: true });
  return { ms: median(times), faults: median(faults) };
}

const userData = fs.mkdtempSync(path.join(os.tmpdir(), 'raeval-chromium-'));
const browser = await puppeteer.launch({
  executablePath: chromiumPath(),
  headless: true,
  userDataDir: userData,
  args: [
    '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync',
    ...(process.getuid?.() === 0 ? ['--no-sandbox'] : []),
  ],
});
try {
  const url = pathToFileURL(path.resolve(options.page)).href;
  const pid = browser.process().pid;
  const size = fs.statSync(options.page).size;
  const gzipped = execFileSync('gzip', ['-c', options.page]).length;
  console.log(`page: ${options.page}, ${(size / 1024).toFixed(0)} KB (${(gzipped / 1024).toFixed(0)} KB gzipped)`);
  console.log(`${await browser.version()}, ${os.cpus().length} cores, medians of ${runs}`);
  const results = {
    load: await measureLoads(browser, url, pid),
    project: await measureProject(browser, url, pid),
  };
  let missed = 0;
  for (const [name, { ms, faults }] of Object.entries(results)) {
    const met = ms < TARGETS[name];
    missed += met ? 0 : 1;
    console.log(`${name.padEnd(8)} ${ms.toFixed(1).padStart(7)} ms  ${String(faults).padStart(7)} faults  target < ${TARGETS[name]} ms: ${met ? 'met' : 'MISSED'}`);
  }
  process.exitCode = missed ? 1 : 0;
} finally {
  await browser.close();
  fs.rmSync(userData, { recursive: true, force: true });
}
