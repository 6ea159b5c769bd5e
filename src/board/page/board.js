// The board's page: the rule sets, one board a page at a time, and for
// each run a way to watch it and a way to check it. Names are shown as
// text, never as markup.
"use strict";

const PAGE = 50;
const state = { key: "", offset: 0, everyRun: false };

function element(id) {
  return document.getElementById(id);
}

function showProblem(text) {
  element("problem").textContent = text;
  element("problem").hidden = !text;
}

async function fetchJson(address) {
  const answer = await fetch(address, { headers: { Accept: "application/json" } });
  if (!answer.ok) throw new Error(`the board answered ${answer.status}`);
  return answer.json();
}

function cell(row, text) {
  const td = document.createElement("td");
  td.textContent = text;
  row.appendChild(td);
  return td;
}

// Watch opens the game playing the run; the details give the line that
// re-checks it.
function runLinks(td, run) {
  const watch = document.createElement("a");
  watch.href = `/#run=${run.sha256}`;
  watch.textContent = "Watch";
  td.appendChild(watch);
  const details = document.createElement("details");
  const summary = document.createElement("summary");
  summary.textContent = "Check";
  const download = document.createElement("a");
  download.href = run.recording;
  download.download = `${run.sha256}.qfr`;
  download.textContent = "the recording";
  const command = document.createElement("code");
  command.textContent = run.recheck;
  const verdict = document.createElement("code");
  verdict.textContent = JSON.stringify(run.verdict);
  details.append(summary, download, command, verdict);
  td.appendChild(details);
}

function showRuns(page) {
  const body = element("runs");
  body.replaceChildren();
  for (const run of page.runs) {
    const row = document.createElement("tr");
    cell(row, String(run.rank));
    cell(row, run.name);
    cell(row, String(run.score));
    cell(row, String(run.lines));
    // The game shows levels from 1.
    cell(row, String(run.level + 1));
    cell(row, String(run.pieces));
    cell(row, new Date(run.uploaded_at * 1000).toLocaleDateString());
    runLinks(cell(row, ""), run);
    body.appendChild(row);
  }
  element("title").textContent = page.title;
  element("empty").hidden = page.runs.length > 0 || state.offset > 0;
  element("earlier").disabled = state.offset === 0;
  element("later").disabled = page.runs.length < PAGE;
  element("csv").href = `/api/boards/${state.key}.csv?limit=200&offset=${state.offset}&all=${state.everyRun ? 1 : 0}`;
}

async function loadBoard() {
  const address = `/api/boards/${encodeURIComponent(state.key)}?limit=${PAGE}&offset=${state.offset}` +
    `&all=${state.everyRun ? 1 : 0}`;
  try {
    showRuns(await fetchJson(address));
    showProblem("");
    history.replaceState(null, "", `#board=${state.key}`);
  } catch (error) {
    showProblem(`The board could not be read: ${error.message}.`);
  }
}

async function loadRuleSets() {
  const wanted = new URLSearchParams(location.hash.slice(1)).get("board");
  const list = await fetchJson("/api/boards");
  const select = element("rules");
  for (const board of list.boards) {
    const option = document.createElement("option");
    option.value = board.key;
    option.textContent = `${board.title} (${board.runs} ${board.runs === 1 ? "run" : "runs"})`;
    select.appendChild(option);
  }
  const keys = list.boards.map((board) => board.key);
  state.key = keys.includes(wanted) ? wanted : list.default;
  select.value = state.key;
}

function start() {
  element("rules").addEventListener("change", (event) => {
    state.key = event.target.value;
    state.offset = 0;
    loadBoard();
  });
  element("every-run").addEventListener("change", (event) => {
    state.everyRun = event.target.checked;
    state.offset = 0;
    loadBoard();
  });
  element("earlier").addEventListener("click", () => {
    state.offset = Math.max(0, state.offset - PAGE);
    loadBoard();
  });
  element("later").addEventListener("click", () => {
    state.offset += PAGE;
    loadBoard();
  });
  loadRuleSets()
    .then(loadBoard)
    .catch((error) => showProblem(`The board could not be read: ${error.message}.`));
}

start();
