// The engine the page runs, built to WebAssembly and run under node, gives
// what the native program gives, byte for byte: the result file, standard
// output, standard error and the exit status, on every case file and every
// example, with --explain too.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { createRequire } from 'node:module';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

const require = createRequire(import.meta.url);
const engine = await require(process.env.RAEVAL_ENGINE)();
const program = process.env.RAEVAL_PROGRAM;
const casesDir = process.env.RAEVAL_CASES_DIR;
const examplesDir = process.env.RAEVAL_EXAMPLES_DIR;

// A case file's database: the lines after "@@ database" up to the next
// "@@ " line; "@@ database noeol" drops its last line feed.
function caseDatabase(file) {
  const lines = fs.readFileSync(file).toString('latin1').split(/(?<=\n)/);
  const start = lines.findIndex((line) => line.startsWith('@@ database'));
  assert.notEqual(start, -1, `${file} has no database section`);
  const end = lines.findIndex((line, at) => at > start && line.startsWith('@@ '));
  let database = lines.slice(start + 1, end === -1 ? undefined : end).join('');
  if (lines[start].startsWith('@@ database noeol') && database.endsWith('\n')) {
    database = database.slice(0, -1);
  }
  return Buffer.from(database, 'latin1');
}

// `raeval [--explain] database result` in a folder of its own.
function runProgram(database, explain) {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'raeval-web-'));
  try {
    fs.writeFileSync(path.join(folder, 'database'), database);
    const args = [...(explain ? ['--explain'] : []), 'database', 'result'];
    const run = spawnSync(program, args, { cwd: folder });
    assert.equal(run.error, undefined, `cannot run ${program}`);
    const resultPath = path.join(folder, 'result');
    const result = fs.existsSync(resultPath) ? fs.readFileSync(resultPath) : Buffer.alloc(0);
    return { status: run.status, stdout: run.stdout, stderr: run.stderr, result };
  } finally {
    fs.rmSync(folder, { recursive: true, force: true });
  }
}

function runEngine(database, explain) {
  const run = engine.runFile(new Uint8Array(database), explain);
  return {
    status: run.status,
    stdout: Buffer.from(run.stdout),
    stderr: Buffer.from(run.stderr),
    result: Buffer.from(run.result),
  };
}

function assertSame(name, database, explain) {
  const native = runProgram(database, explain);
  const web = runEngine(database, explain);
  assert.equal(web.status, native.status, `${name}: exit status`);
  for (const part of ['stdout', 'stderr', 'result']) {
    assert.equal(web[part].toString('latin1'), native[part].toString('latin1'), `${name}: ${part}`);
  }
}

const inFolder = (folder, suffix) =>
  fs.readdirSync(folder).filter((name) => name.endsWith(suffix)).sort()
    .map((name) => path.join(folder, name));

test('every case file gives what the program gives', () => {
  const cases = inFolder(casesDir, '.case');
  assert.ok(cases.length > 50, `only ${cases.length} case files in ${casesDir}`);
  for (const file of cases) {
    assertSame(path.basename(file), caseDatabase(file), false);
  }
});

test('every example gives what the program gives, explained or not', () => {
  const examples = inFolder(examplesDir, '.db');
  assert.ok(examples.length > 0);
  for (const file of examples) {
    for (const explain of [false, true]) {
      assertSame(`${path.basename(file)}${explain ? ' --explain' : ''}`, fs.readFileSync(file), explain);
    }
  }
});

// What the page runs for a database it has loaded: line 1, without a byte
// order mark or a carriage return, is the statement.
function firstLineOf(database) {
  let line = database.subarray(0, database.indexOf(0x0a) === -1 ? database.length : database.indexOf(0x0a));
  if (line[0] === 0xef && line[1] === 0xbb && line[2] === 0xbf) line = line.subarray(3);
  if (line[line.length - 1] === 0x0d) line = line.subarray(0, -1);
  return line;
}

const utf8 = new TextDecoder('utf-8', { fatal: true });
const isUtf8 = (bytes) => {
  try {
    utf8.decode(bytes);
    return true;
  } catch {
    return false;
  }
};

test('the page runs a database it loaded as the program runs the file', () => {
  const page = new engine.Page();
  let compared = 0;
  for (const file of [...inFolder(casesDir, '.case'), ...inFolder(examplesDir, '.db')]) {
    const database = file.endsWith('.case') ? caseDatabase(file) : fs.readFileSync(file);
    const response = JSON.parse(page.run(new Uint8Array(database), new Uint8Array(firstLineOf(database)), 'database'));
    if (response.mode !== 'file') {
      // Line 1 reads as a command or a named step: the shell's statements.
      continue;
    }
    const native = runProgram(database, false);
    const name = path.basename(file);
    assert.equal(response.status, native.status, `${name}: exit status`);
    assert.equal(Buffer.from(page.resultFile()).toString('latin1'), native.result.toString('latin1'), `${name}: result`);
    // The JSON the page draws from holds text: bytes that are not UTF-8 are U+FFFD there.
    for (const part of ['stdout', 'stderr']) {
      if (isUtf8(native[part])) assert.equal(response[part], native[part].toString(), `${name}: ${part}`);
    }
    compared += 1;
  }
  assert.ok(compared > 60, `only ${compared} files ran as files`);
});

test('a fatal error and a warning come out as the program prints them', () => {
  // Beside the case files, so that a difference in how failures and
  // warnings are told shows even if every case succeeded without a word.
  const told = [
    ['project(Sailor, sname)\nSailors(sid int, sname char(20))\n1,a\n\n', /^raeval: error: /],
    ['select(R, EQ(a, 1))\nR(a int, b int)\n1,2,3\n\n', /^raeval: warning: /],
  ];
  for (const [text, stderr] of told) {
    const database = Buffer.from(text);
    assert.match(runEngine(database, false).stderr.toString(), stderr);
    assertSame(text.split('\n')[0], database, false);
  }
});
