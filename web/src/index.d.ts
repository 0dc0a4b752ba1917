// Types of the package's module.

/** Why a call failed. */
export type FailureKind = 'overflow' | 'invalid' | 'out-of-memory' | 'internal';

/** A call that failed: no result was produced. */
export class VandrelCalcError extends Error {
  readonly kind: FailureKind;
}

/** One error of an evaluation; [start, end) are JavaScript string indices of its text. */
export interface DiagnosticError {
  number: number;
  start: number;
  end: number;
  /** text.slice(start, end): what a person should look at. */
  token: string;
  /** The number's message in English. */
  message: string;
  /** The number's message as the error box shows it. */
  messageChinese: string;
  /** What is wrong at the span, where the message leaves a person guessing; or "". */
  hint: string;
  /** The first error: the one an error box shows. */
  shown: boolean;
}

export interface Diagnostic {
  /** The error an error box shows, or null when there was none. */
  first: DiagnosticError | null;
  errors: DiagnosticError[];
}

export interface Variable {
  name: string;
  value: number;
}

export interface BulkResults {
  results: Float64Array;
  /** 1 where the point reported an error, else 0. */
  errors: Uint8Array;
}

export interface CoreOptions {
  /** The bytes of vandrelcalc-core.wasm, when it is not beside the module. */
  wasmBinary?: ArrayBuffer | Uint8Array;
  /** Where the .wasm is, from its file name. */
  locateFile?: (path: string, prefix: string) => string;
}

declare class Disposable {
  readonly disposed: boolean;
  /** Releases the object; every later call throws. */
  dispose(): void;
  [Symbol.dispose](): void;
}

export class PreparedExpression extends Disposable {
  evaluate(): string;
  evaluateNumber(): number;
  evaluateMany(name: string, values: Float64Array | ArrayLike<number>): BulkResults;
  readonly lastDiagnostic: Diagnostic;
  readonly expression: string;
}

export class Evaluator extends Disposable {
  evaluate(text: string): string;
  readonly expression: string;
  readonly numericalResult: number;
  readonly rawResult: number;
  readonly errorNumber: number;
  readonly lastDiagnostic: Diagnostic;
  getVariable(name: string): number | undefined;
  setVariable(name: string, value: number): void;
  readonly variables: Variable[];
  readonly varsList: string;
  clearVariables(): void;
  defineFunction(
    name: string,
    fn: (...args: number[]) => number,
    range?: { minArgs?: number; maxArgs?: number },
  ): void;
  defineConstant(name: string, value: number): void;
  undefineFunction(name: string): boolean;
  undefineConstant(name: string): boolean;
  useExtraFunctions(defined?: boolean): void;
  prepare(text: string): PreparedExpression;
}

export function createEvaluator(options?: CoreOptions): Promise<Evaluator>;
export function errorMessage(number: number, language?: 'en' | 'zh'): Promise<string>;
export function version(): Promise<string>;
