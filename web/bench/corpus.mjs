// The benchmark corpus (bench/data) one-shot in Node: the package's sizes, the time per line
// against the native build and against math.js's evaluate on the peer form of the lines it
// reads, and the lines whose results differ from the native build's, with the reason.
//
//   node corpus.mjs [--cli build/release/cli/vandrelcalc] [--native build/bench/bench/vandrelcalc_bench]
//
// The calculator (--cli) gives the native results; the benchmark (--native, the bench preset)
// the native time. Run web/scripts/build.sh and npm install here first.
import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { gzipSync } from 'node:zlib';
import { parseArgs } from 'node:util';
import { evaluate as mathEvaluate } from 'mathjs';
import { createEvaluator } from '../dist/index.js';

const root = new URL('../../', import.meta.url);
const { values: options } = parseArgs({
  options: {
    cli: { type: 'string', default: new URL('build/release/cli/vandrelcalc', root).pathname },
    native: { type: 'string', default: new URL('build/bench/bench/vandrelcalc_bench', root).pathname },
    rounds: { type: 'string', default: '20' },
  },
});
const lines = (name) => readFileSync(new URL(`bench/data/${name}`, root), 'utf8').split('\n').map((l) => l.replace(/\r$/, ''));
const corpus = lines('corpus.txt').filter((l, i, all) => i < all.length - 1 || l !== '');
const peers = lines('corpus-peers.txt').slice(0, corpus.length);
const vars = lines('vars.txt').filter(Boolean);
const rounds = Number(options.rounds);

// Sizes.
for (const file of ['vandrelcalc-core.wasm', 'vandrelcalc-core.js', 'index.js']) {
  const bytes = readFileSync(new URL(`../dist/${file}`, import.meta.url));
  console.log(`${file}: ${bytes.length} bytes, ${gzipSync(bytes, { level: 9 }).length} gzip`);
}

function perLine(run) {
  run(); // warm-up
  const start = process.hrtime.bigint();
  for (let r = 0; r < rounds; ++r) run();
  return Number(process.hrtime.bigint() - start) / rounds / corpus.length;
}

// The package in Node, on one instance as the native benchmark runs it.
const calc = await createEvaluator();
for (const v of vars) calc.evaluate(v);
const nodeResults = corpus.map((line) => calc.evaluate(line));
const nodeNs = perLine(() => {
  for (const line of corpus) calc.evaluate(line);
});
console.log(`Node (WebAssembly): ${nodeNs.toFixed(0)} ns per line`);

// math.js on the lines it reads, with the same variables.
const scope = Object.fromEntries(vars.map((v) => v.split('=')).map(([k, x]) => [k.trim(), Number(x)]));
const readable = peers.filter((line) => {
  try {
    mathEvaluate(line, { ...scope });
    return true;
  } catch {
    return false;
  }
});
const mathNs =
  perLine(() => {
    for (const line of readable) mathEvaluate(line, { ...scope });
  }) * (corpus.length / readable.length);
console.log(`math.js evaluate: ${mathNs.toFixed(0)} ns per line (${readable.length} of ${peers.length} lines it reads)`);

try {
  const out = execFileSync(options.native, ['--benchmark_filter=^BM_CorpusOneShot$', '--benchmark_format=json'], {
    encoding: 'utf8',
    stdio: ['ignore', 'pipe', 'ignore'],
  });
  const run = JSON.parse(out).benchmarks[0];
  const ns = (run.real_time * { ns: 1, us: 1e3, ms: 1e6 }[run.time_unit]) / corpus.length;
  console.log(`native: ${ns.toFixed(0)} ns per line`);
} catch {
  console.log(`native: no benchmark at ${options.native} (the bench preset builds it)`);
}

// The native results: the calculator, fed the variables then the corpus, one result a line.
const native = execFileSync(options.cli, ['--no-error-box', '--quiet-errors'], {
  input: [...vars, ...corpus].join('\n') + '\n',
  encoding: 'utf8',
})
  .split('\n')
  .slice(vars.length, vars.length + corpus.length);

// Functions whose results come from the C library's libm, which differs from glibc's in
// the last bits; "^" is pow.
const LIBM = /\b(sin|cos|tan|cot|sec|csc|arcsin|arccos|arctan|arccot|sinh|cosh|tanh|exp|ln|log|sqr|sqrt)\b|\^/i;
let differing = 0;
for (let i = 0; i < corpus.length; ++i) {
  if (nodeResults[i] === native[i]) continue;
  ++differing;
  const why = LIBM.test(corpus[i]) ? 'a libm function (last bits)' : 'NOT EXPLAINED';
  console.log(`line ${i + 1}: ${corpus[i]}\n  Node ${nodeResults[i]}  native ${native[i]}  (${why})`);
}
console.log(`${differing} of ${corpus.length} lines differ from the native build`);
