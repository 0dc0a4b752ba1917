// The package's API in Node: results, diagnostics, variables, host words, prepared
// expressions and disposal, against the installed module (imported by the package's name).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createEvaluator, errorMessage, VandrelCalcError, version } from 'vandrelcalc';

test('evaluate returns the result text, numericalResult and errorNumber', async () => {
  const calc = await createEvaluator();
  const rows = [
    // text, result text, errorNumber, numericalResult
    ['1+2', '3', -1, 3],
    ['1/3', '0.333333333333333', -1, 1 / 3],
    ['0.1+0.2', '0.3', -1, 0.1 + 0.2],
    ['１＋２＊３', '7', -1, 7],
    ['2^0.5', '1.4142135623731', -1, Math.SQRT2],
    ['tan(pi/2)', 'Inf', -1, 1.79769313486231e308],
    ['-cot(0)', '-Inf', -1, -1.79769313486231e308],
    ['1e300*1e300', 'Error', 6, 0],
    ['1e-320', '0', -1, 0],
    ['1/0', 'Error', 5, 0],
    ['(1+2', 'Error', 1, 0],
    ['', '', 2, 0],
    ["6*7 ' the answer", '42', -1, 42],
    ["' a note", 'VandrelCalc Note Line', -1, 0],
  ];
  for (const [text, result, number, value] of rows) {
    assert.equal(calc.evaluate(text), result, text);
    assert.equal(calc.errorNumber, number, text);
    if (number === -1) assert.equal(calc.numericalResult, value, text);
  }
  calc.dispose();
});

test('diagnostic spans are string indices of the text, astral characters included', async () => {
  const calc = await createEvaluator();
  assert.equal(calc.evaluate('𠀀 = 1'), 'Error');
  const { first, errors } = calc.lastDiagnostic;
  assert.deepEqual(
    { number: first.number, start: first.start, end: first.end, token: first.token },
    { number: 8, start: 0, end: 2, token: '𠀀' },
  );
  assert.equal(first.message, 'not a valid name');
  assert.equal(first.messageChinese, await errorMessage(8, 'zh'));
  assert.equal(errors[0], first);

  for (const text of ['😀😀 + 1/0', '１＋😀*(2', 'sin(😀, 1) + 𝑥', '1 + 2) * 3 😀']) {
    assert.equal(calc.evaluate(text), 'Error', text);
    const diagnostic = calc.lastDiagnostic;
    assert.ok(diagnostic.errors.length > 0, text);
    assert.equal(diagnostic.first, diagnostic.errors.find((e) => e.shown), text);
    for (const error of diagnostic.errors) {
      assert.equal(text.slice(error.start, error.end), error.token, `${text}: ${error.number}`);
    }
  }
  calc.evaluate('1+1');
  assert.deepEqual(calc.lastDiagnostic, { first: null, errors: [] });
  assert.equal(calc.expression, '1+1');
});

test('500 nested groups evaluate and prepare; 501 are an overflow', async () => {
  const calc = await createEvaluator();
  const nested = (n) => '('.repeat(n) + '2' + ')'.repeat(n);
  assert.equal(calc.evaluate(nested(500)), '2');
  assert.equal(calc.prepare(nested(500)).evaluateNumber(), 2);
  assert.equal(calc.evaluate(nested(501)), 'Error');
  assert.equal(calc.errorNumber, 6);
});

test('variables: set, read back exactly, listed, refused names, cleared', async () => {
  const calc = await createEvaluator();
  calc.setVariable('Ｘ', 0.1);
  assert.equal(calc.getVariable('x'), 0.1);
  assert.equal(calc.evaluate('y = x * 3'), '0.3');
  assert.equal(calc.getVariable('y'), 0.1 * 3);
  assert.deepEqual(calc.variables, [{ name: 'x', value: 0.1 }, { name: 'y', value: 0.1 * 3 }]);
  assert.equal(calc.varsList, 'x\t=\t0.1\r\ny\t=\t0.3\r\n');
  assert.equal(calc.getVariable('nothing'), undefined);
  for (const name of ['2x', 'sin', 'pi', 'a and b', '']) {
    assert.throws(() => calc.setVariable(name, 1), { name: 'VandrelCalcError', kind: 'invalid' }, name);
  }
  assert.throws(() => calc.setVariable('x', '1'), TypeError);
  calc.clearVariables();
  assert.equal(calc.getVariable('x'), undefined);
  assert.equal(calc.evaluate('x + 1'), '1');
  assert.deepEqual(calc.variables, [{ name: 'x', value: 0 }]);
});

test('instances share nothing', async () => {
  const [a, b] = await Promise.all([createEvaluator(), createEvaluator()]);
  a.evaluate('v = 4');
  assert.equal(b.evaluate('v + 1'), '1');
  assert.equal(a.evaluate('v + 1'), '5');
});

test('host functions and constants', async () => {
  const calc = await createEvaluator();
  const seen = [];
  calc.defineFunction('clamp', (v, lo, hi) => {
    seen.push([v, lo, hi]);
    return Math.min(Math.max(v, lo), hi);
  });
  calc.defineFunction('total', (...items) => items.reduce((s, v) => s + v, 0), { minArgs: 1, maxArgs: 20 });
  calc.defineFunction('fails', (v) => {
    throw new Error(`host failure at ${v}`);
  });
  calc.defineFunction('answer', (v) => `not a number: ${v}`);
  calc.defineConstant('rate', 0.25);
  const rows = [
    ['clamp(7, 0, 5)', '5', -1],
    ['ＣＬＡＭＰ(-1, 0, 5)', '0', -1],
    ['clamp(1, 2)', 'Error', 5],
    ['total(1, 2, 3, 4)', '10', -1],
    ['total()', 'Error', 0],
    ['fails(1)', 'Error', 9],
    ['answer(1)', 'Error', 9],
    ['rate * 8', '2', -1],
    ['rate = 1', 'Error', 7],
  ];
  for (const [text, result, number] of rows) {
    assert.equal(calc.evaluate(text), result, text);
    assert.equal(calc.errorNumber, number, text);
  }
  assert.deepEqual(seen[0], [7, 0, 5]);
  assert.equal(calc.undefineFunction('clamp'), true);
  assert.equal(calc.undefineFunction('clamp'), false);
  assert.equal(calc.undefineConstant('rate'), true);
  assert.equal(calc.evaluate('clamp(1, 2, 3)'), 'Error');
  assert.throws(() => calc.defineConstant('2bad', 1), VandrelCalcError);
  calc.useExtraFunctions();
  assert.equal(calc.evaluate('round(2.5) + floor(-0.5)'), '2');
});

test('prepared expressions: evaluate, evaluateNumber and evaluateMany match evaluate', async () => {
  const calc = await createEvaluator();
  const prepared = calc.prepare('ｙ = 1/x + x^2');
  assert.equal(prepared.expression, 'y = 1/x + x^2');
  calc.setVariable('x', 4);
  assert.equal(prepared.evaluate(), '16.25');
  assert.equal(prepared.evaluateNumber(), 16.25);

  const xs = new Float64Array([-2, -0.5, 0, 0.5, 3]);
  const { results, errors } = prepared.evaluateMany('x', xs);
  assert.ok(results instanceof Float64Array && errors instanceof Uint8Array);
  const other = await createEvaluator();
  xs.forEach((x, i) => {
    other.setVariable('x', x);
    other.evaluate('y = 1/x + x^2');
    assert.equal(results[i], other.numericalResult, `x = ${x}`);
    assert.equal(errors[i], other.errorNumber === -1 ? 0 : 1, `x = ${x}`);
  });
  assert.deepEqual([...errors], [0, 0, 1, 0, 0]);
  assert.equal(calc.getVariable('x'), 3);
  assert.equal(prepared.lastDiagnostic.first, null);
  assert.throws(() => prepared.evaluateMany('2x', xs), { kind: 'invalid' });
});

test('a failed call throws VandrelCalcError and leaves the instance usable', async () => {
  const calc = await createEvaluator();
  assert.throws(() => calc.evaluate('1+'.repeat(20000) + '1'), { name: 'VandrelCalcError', kind: 'overflow' });
  assert.equal(calc.evaluate('6*7'), '42');
  assert.throws(() => calc.evaluate(42), TypeError);
});

test('dispose: later calls throw, prepared expressions outlive their evaluator', async () => {
  const calc = await createEvaluator();
  const prepared = calc.prepare('1+1');
  calc.dispose();
  calc.dispose();
  assert.equal(calc.disposed, true);
  assert.throws(() => calc.evaluate('1'), { name: 'VandrelCalcError', message: /disposed/ });
  assert.throws(() => calc.numericalResult, VandrelCalcError);
  assert.throws(() => prepared.evaluate(), { name: 'VandrelCalcError', kind: 'invalid' });
  prepared[Symbol.dispose]();
  assert.throws(() => prepared.evaluateNumber(), /disposed/);

  {
    const scoped = await createEvaluator();
    assert.equal(typeof scoped[Symbol.dispose], 'function');
    scoped[Symbol.dispose]();
    assert.equal(scoped.disposed, true);
  }
});

test('version and messages', async () => {
  assert.match(await version(), /^\d+\.\d+\.\d+$/);
  assert.equal(await errorMessage(5), 'an invalid argument or operand');
  assert.equal(await errorMessage(42), '');
});
