// The package's module: createEvaluator() and the Evaluator and PreparedExpression classes
// over the WebAssembly core (vandrelcalc-core.js and .wasm beside this file).
import createCore from './vandrelcalc-core.js';

const FAILURE_KINDS = [null, 'overflow', 'invalid', 'out-of-memory', 'internal'];

/** A call that failed: no result was produced. `kind` says why. */
export class VandrelCalcError extends Error {
  constructor(message, kind) {
    super(message);
    this.name = 'VandrelCalcError';
    this.kind = kind;
  }
}

const isNode = typeof process === 'object' && typeof process.versions?.node === 'string';

// One core per options object: the module is compiled once and every evaluator is an
// instance inside it.
let defaultCore;
function loadCore(options) {
  if (!options.wasmBinary && !options.locateFile && defaultCore) return defaultCore;
  const core = (async () => {
    const settings = {};
    if (options.wasmBinary) {
      settings.wasmBinary = options.wasmBinary;
    } else if (options.locateFile) {
      settings.locateFile = options.locateFile;
    } else if (isNode) {
      // Node has no fetch of file URLs: the bytes are read here and handed over.
      const { readFile } = await import('node:fs/promises');
      settings.wasmBinary = await readFile(new URL('./vandrelcalc-core.wasm', import.meta.url));
    }
    return createCore(settings);
  })();
  if (!options.wasmBinary && !options.locateFile) defaultCore = core;
  return core;
}

function check(raw) {
  const kind = raw.failureKind();
  if (kind !== 0) throw new VandrelCalcError(raw.failureMessage(), FAILURE_KINDS[kind]);
}

function requireString(value, what) {
  if (typeof value !== 'string') throw new TypeError(`${what} must be a string`);
  return value;
}

function requireNumber(value, what) {
  if (typeof value !== 'number') throw new TypeError(`${what} must be a number`);
  return value;
}

// Objects left to the garbage collector still release their part of the core's memory.
const leaks = new FinalizationRegistry((raw) => raw.delete());

class Disposable {
  #raw;
  #what;

  constructor(raw, what) {
    this.#raw = raw;
    this.#what = what;
    leaks.register(this, raw, this);
  }

  /** The core object; throws once disposed. */
  get _raw() {
    if (this.#raw === null) throw new VandrelCalcError(`this ${this.#what} has been disposed`, 'invalid');
    return this.#raw;
  }

  get disposed() {
    return this.#raw === null;
  }

  /** Releases the object; every later call throws. Disposing twice does nothing. */
  dispose() {
    if (this.#raw === null) return;
    leaks.unregister(this);
    this.#raw.delete();
    this.#raw = null;
  }
}
if (typeof Symbol.dispose === 'symbol') {
  Disposable.prototype[Symbol.dispose] = Disposable.prototype.dispose;
}

/** One formula, many evaluations: the text worked out once. */
export class PreparedExpression extends Disposable {
  constructor(raw) {
    super(raw, 'prepared expression');
  }

  /** The result text, as Evaluator.evaluate of the text would return it now. */
  evaluate() {
    const raw = this._raw;
    const result = raw.evaluate();
    check(raw);
    return result;
  }

  /** The same evaluation without the result text: its numericalResult. */
  evaluateNumber() {
    const raw = this._raw;
    const result = raw.evaluateNumber();
    check(raw);
    return result;
  }

  /** For each value: the variable set to it and one evaluation. */
  evaluateMany(name, values) {
    requireString(name, 'name');
    const raw = this._raw;
    const out = raw.evaluateMany(name, values);
    check(raw);
    return out;
  }

  /** The diagnostic of the instance's last evaluation. */
  get lastDiagnostic() {
    const raw = this._raw;
    const diagnostic = raw.lastDiagnostic();
    check(raw);
    return diagnostic;
  }

  /** The text folded to ASCII and cut before its comment. */
  get expression() {
    return this._raw.expression();
  }
}

/** One calculator instance: its variables, its last result and error, its host words. */
export class Evaluator extends Disposable {
  constructor(raw) {
    super(raw, 'evaluator');
  }

  /** Evaluates the text and returns the result text ("Error" after an expression error). */
  evaluate(text) {
    requireString(text, 'text');
    const raw = this._raw;
    const result = raw.evaluate(text);
    check(raw);
    return result;
  }

  /** The last text as the evaluation left it: folded to ASCII, cut before its comment. */
  get expression() {
    return this._raw.expression();
  }

  /** The value of the last evaluation: 0 after an error, ±1.79769313486231E+308 for ±Inf. */
  get numericalResult() {
    return this._raw.numericalResult();
  }

  /** The value before the rendering rules; NaN when the evaluation ended before them. */
  get rawResult() {
    return this._raw.rawResult();
  }

  /** The number of the last error of the last evaluation, or -1. */
  get errorNumber() {
    return this._raw.errorNumber();
  }

  /** { first, errors } of the last evaluation; spans are string indices of its text. */
  get lastDiagnostic() {
    return this._raw.lastDiagnostic();
  }

  /** The exact value of a variable, or undefined when there is none. */
  getVariable(name) {
    requireString(name, 'name');
    const raw = this._raw;
    const value = raw.variableNumber(name);
    check(raw);
    return value;
  }

  /** Creates or overwrites a variable; throws for a name an expression cannot read back. */
  setVariable(name, value) {
    requireString(name, 'name');
    requireNumber(value, 'value');
    const raw = this._raw;
    raw.setVariable(name, value);
    check(raw);
  }

  /** [{ name, value }] in the order the variables were created. */
  get variables() {
    return this._raw.variables();
  }

  /** The listing as of the last evaluation: name TAB "=" TAB value CR LF per variable. */
  get varsList() {
    return this._raw.varsList();
  }

  /** Removes every variable. */
  clearVariables() {
    this._raw.clearVariables();
  }

  /**
   * Defines a function: it receives its arguments as numbers and returns a number; any
   * other answer, or a throw, is error 9. It takes fn.length arguments unless
   * { minArgs, maxArgs } say otherwise; a call outside that range is error 5.
   */
  defineFunction(name, fn, { minArgs = fn.length, maxArgs = Math.max(minArgs, fn.length) } = {}) {
    requireString(name, 'name');
    if (typeof fn !== 'function') throw new TypeError('fn must be a function');
    const raw = this._raw;
    raw.defineFunction(name, minArgs, maxArgs, (list) => {
      try {
        const value = fn(...list);
        return typeof value === 'number' ? value : undefined;
      } catch {
        return undefined;
      }
    });
    check(raw);
  }

  /** Defines a constant that expressions read and cannot assign. */
  defineConstant(name, value) {
    requireString(name, 'name');
    requireNumber(value, 'value');
    const raw = this._raw;
    raw.defineConstant(name, value);
    check(raw);
  }

  /** Removes a host function; false when there was none. */
  undefineFunction(name) {
    return this._raw.undefineFunction(requireString(name, 'name'));
  }

  /** Removes a host constant; false when there was none. */
  undefineConstant(name) {
    return this._raw.undefineConstant(requireString(name, 'name'));
  }

  /** Defines (or removes) the opt-in common functions: floor, round, atan2, pow, ... */
  useExtraFunctions(defined = true) {
    const raw = this._raw;
    raw.setExtraFunctions(Boolean(defined));
    check(raw);
  }

  /** Works the text out once, for many evaluations. */
  prepare(text) {
    requireString(text, 'text');
    return new PreparedExpression(this._raw.prepare(text));
  }
}

/**
 * A new evaluator. Options: wasmBinary (the .wasm's bytes) or locateFile (path => URL) where
 * the .wasm does not sit beside this module, as in some bundles.
 */
export async function createEvaluator(options = {}) {
  const core = await loadCore(options);
  return new Evaluator(new core.Instance());
}

/** The message of error number 0 to 9 in English ('en') or the error box's Chinese ('zh'). */
export async function errorMessage(number, language = 'en') {
  const core = await loadCore({});
  return language === 'zh' ? core.chineseMessage(number) : core.englishMessage(number);
}

/** The library's version, "MAJOR.MINOR.PATCH". */
export async function version() {
  return (await loadCore({})).version();
}
