// The reference figure for bench/jsonlogic_bench: the JavaScript evaluator
// applying the same alert rule to the same message, in evaluations a second.
//   node bench.mjs DATA_DIR [ROUNDS]
import { readFileSync } from "node:fs";
import { join } from "node:path";
import jsonLogic from "json-logic-js";

const dataDir = process.argv[2] ?? ".";
const rounds = Number(process.argv[3] ?? 5);
const rule = JSON.parse(readFileSync(join(dataDir, "alert_rule.json"), "utf8"));
const message = JSON.parse(readFileSync(join(dataDir, "message.json"), "utf8"));

// One round: as many evaluations as fit in about a second.
function evaluationsPerSecond() {
  let count = 0;
  let sink = 0;
  const start = process.hrtime.bigint();
  let elapsed = 0n;
  while (elapsed < 1_000_000_000n) {
    for (let i = 0; i < 10000; ++i) {
      if (jsonLogic.apply(rule, message)) ++sink;
    }
    count += 10000;
    elapsed = process.hrtime.bigint() - start;
  }
  if (sink !== count && sink !== 0) throw new Error("the rule changed its answer");
  return count / (Number(elapsed) / 1e9);
}

evaluationsPerSecond();  // lets the JIT settle
const figures = Array.from({ length: rounds }, evaluationsPerSecond).sort((a, b) => a - b);
const median = figures[Math.floor(figures.length / 2)];
console.log(`result ${JSON.stringify(jsonLogic.apply(rule, message))}`);
console.log(`json-logic-js evaluations/s median ${Math.round(median)} of ${rounds} rounds`);
