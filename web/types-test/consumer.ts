// A consumer of the package's types: compiles (tsc --noEmit) only while index.d.ts describes
// the API as documented; the lines marked @ts-expect-error must stay errors.
import {
  createEvaluator,
  errorMessage,
  VandrelCalcError,
  type Diagnostic,
  type DiagnosticError,
  type Evaluator,
  type PreparedExpression,
} from 'vandrelcalc';

const calc: Evaluator = await createEvaluator();
const result: string = calc.evaluate('1+2');
const value: number = calc.numericalResult;
const number: number = calc.errorNumber;
const diagnostic: Diagnostic = calc.lastDiagnostic;
const first: DiagnosticError | null = diagnostic.first;
const span: [number, number, string] | null = first && [first.start, first.end, first.token];
const variable: number | undefined = calc.getVariable('x');
calc.setVariable('x', 2);
calc.defineFunction('twice', (v) => 2 * v, { minArgs: 1, maxArgs: 1 });
calc.defineConstant('rate', 0.5);
const prepared: PreparedExpression = calc.prepare('x^2');
const { results, errors }: { results: Float64Array; errors: Uint8Array } = prepared.evaluateMany(
  'x',
  new Float64Array([1, 2]),
);
const message: string = await errorMessage(5, 'zh');
prepared[Symbol.dispose]();
calc.dispose();
try {
  calc.evaluate('1');
} catch (failure) {
  if (failure instanceof VandrelCalcError) {
    const kind: 'overflow' | 'invalid' | 'out-of-memory' | 'internal' = failure.kind;
    console.log(kind);
  }
}
// @ts-expect-error: the text is a string
calc.evaluate(42);
// @ts-expect-error: values are numbers
calc.setVariable('x', '1');
// @ts-expect-error: a host function answers a number
calc.defineFunction('bad', () => 'text');

console.log(result, value, number, span, variable, results, errors, message);
