// The playground: one evaluator behind an input line, its result and first error (with the
// span marked in the text), its variables, a plot of formulas in x, and a link that carries
// the text. Runs on the built package alone.
import { createEvaluator } from '../dist/index.js';

const HISTORY_KEY = 'vandrelcalc-playground-history';
const HISTORY_LIMIT = 100;
const PLOT_POINTS = 400;

const $ = (id) => document.getElementById(id);
const input = $('input');

const calc = await createEvaluator();
const plotter = await createEvaluator();

const lines = (() => {
  try {
    return JSON.parse(localStorage.getItem(HISTORY_KEY)) ?? [];
  } catch {
    return [];
  }
})();
let historyAt = lines.length;

function remember(text) {
  if (text.trim() === '' || lines[lines.length - 1] === text) return;
  lines.push(text);
  lines.splice(0, Math.max(0, lines.length - HISTORY_LIMIT));
  try {
    localStorage.setItem(HISTORY_KEY, JSON.stringify(lines));
  } catch {
    // A page without storage keeps its history for as long as the page is open.
  }
}

// The text with the error's span in a <mark>; an empty span marks the point.
function showEcho(text, error) {
  const echo = $('echo');
  echo.replaceChildren();
  if (!error) return;
  const mark = document.createElement('mark');
  mark.textContent = text.slice(error.start, error.end);
  if (error.start === error.end) mark.className = 'point';
  echo.append(text.slice(0, error.start), mark, text.slice(error.end));
}

function showError(error) {
  $('error').hidden = !error;
  if (!error) return;
  $('error-en').textContent = `Error ${error.number}: ${error.message}`;
  $('error-zh').textContent = `错误号：${error.number} 错误信息：${error.messageChinese}`;
  $('error-hint').textContent = error.hint;
}

// The listing as the component writes it (name TAB "=" TAB value CR LF), values in their
// 15-digit text.
function showVariables(listing) {
  const rows = listing.split('\r\n').filter(Boolean).map((line) => {
    const [name, , value] = line.split('\t');
    const row = document.createElement('tr');
    const cells = [name, value].map((text) => {
      const cell = document.createElement('td');
      cell.textContent = text;
      return cell;
    });
    row.append(...cells);
    return row;
  });
  $('variables').tBodies[0].replaceChildren(...rows);
}

// Whether the folded text names the variable x (not as part of another name or a call).
function usesX(folded) {
  return /(^|[^A-Za-z0-9_])x(?![A-Za-z0-9_]|\s*\()/i.test(folded);
}

function plot(text) {
  const section = $('plot-section');
  const canvas = $('plot');
  const context = canvas.getContext('2d');
  context.clearRect(0, 0, canvas.width, canvas.height);
  section.hidden = !usesX(calc.expression);
  canvas.dataset.points = '0';
  if (section.hidden) return;

  // The plot's own evaluator holds the page's variables, so that the plot changes none.
  plotter.clearVariables();
  for (const { name, value } of calc.variables) if (name !== 'x') plotter.setVariable(name, value);
  let from = Number($('x-from').value);
  let to = Number($('x-to').value);
  if (!(from < to)) [from, to] = [-10, 10];
  const xs = new Float64Array(PLOT_POINTS);
  for (let i = 0; i < PLOT_POINTS; ++i) xs[i] = from + ((to - from) * i) / (PLOT_POINTS - 1);
  const prepared = plotter.prepare(text);
  let results;
  let errors;
  try {
    ({ results, errors } = prepared.evaluateMany('x', xs));
  } finally {
    prepared.dispose();
  }

  const shown = [];
  xs.forEach((x, i) => {
    if (!errors[i] && Number.isFinite(results[i])) shown.push(i);
  });
  canvas.dataset.points = String(shown.length);
  $('plot-note').textContent = `${shown.length} of ${PLOT_POINTS} points` +
    (shown.length < PLOT_POINTS ? '; the points where it reports an error are left out' : '');
  if (shown.length === 0) return;
  let low = Math.min(...shown.map((i) => results[i]));
  let high = Math.max(...shown.map((i) => results[i]));
  if (low === high) [low, high] = [low - 1, high + 1];
  const px = (i) => (i / (PLOT_POINTS - 1)) * (canvas.width - 1);
  const py = (y) => canvas.height - 1 - ((y - low) / (high - low)) * (canvas.height - 1);

  context.strokeStyle = '#ccc';
  context.beginPath();
  if (low < 0 && high > 0) {
    context.moveTo(0, py(0));
    context.lineTo(canvas.width, py(0));
  }
  if (from < 0 && to > 0) {
    const x0 = ((0 - from) / (to - from)) * (canvas.width - 1);
    context.moveTo(x0, 0);
    context.lineTo(x0, canvas.height);
  }
  context.stroke();

  // A line through consecutive points; an error point breaks it.
  context.strokeStyle = '#1565c0';
  context.lineWidth = 2;
  context.beginPath();
  let previous = -2;
  for (const i of shown) {
    if (i === previous + 1) context.lineTo(px(i), py(results[i]));
    else context.moveTo(px(i), py(results[i]));
    previous = i;
  }
  context.stroke();
  context.fillStyle = '#1565c0';
  for (const i of shown) context.fillRect(px(i) - 1, py(results[i]) - 1, 2, 2);
}

function run(text) {
  let result;
  try {
    result = calc.evaluate(text);
  } catch (failure) {
    result = '';
    $('error').hidden = false;
    $('error-en').textContent = `The call failed: ${failure.message}`;
    $('error-zh').textContent = '';
    $('error-hint').textContent = '';
  }
  $('result').textContent = result;
  const { first } = calc.lastDiagnostic;
  showEcho(text, first);
  if (result !== '' || first) showError(first);
  showVariables(calc.varsList);
  plot(text);
  // The span selected in the input itself; after a result, the whole line, so that typing
  // starts the next one.
  if (first) input.setSelectionRange(first.start, Math.max(first.end, first.start + 1));
  else input.select();
  const link = new URL(location.href);
  link.hash = `expr=${encodeURIComponent(text)}`;
  $('share').href = link.href;
}

$('line').addEventListener('submit', (event) => {
  event.preventDefault();
  const text = input.value;
  remember(text);
  historyAt = lines.length;
  run(text);
  history.replaceState?.(null, '', $('share').href);
});

input.addEventListener('keydown', (event) => {
  if (event.key !== 'ArrowUp' && event.key !== 'ArrowDown') return;
  event.preventDefault();
  historyAt = Math.max(0, Math.min(lines.length, historyAt + (event.key === 'ArrowUp' ? -1 : 1)));
  input.value = lines[historyAt] ?? '';
});

for (const id of ['x-from', 'x-to']) $(id).addEventListener('change', () => plot(input.value));

$('clear').addEventListener('click', () => {
  calc.clearVariables();
  showVariables('');
});

const shared = new URLSearchParams(location.hash.slice(1)).get('expr');
if (shared !== null) {
  input.value = shared;
  run(shared);
}
document.body.dataset.ready = 'true';
