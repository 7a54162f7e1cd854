// Parses every Oracle statement of the library with an Oracle SQL / PL/SQL grammar.
// Usage: node check-oracle.js DUMP_PROGRAM
// Exits 77 (skipped) when the grammar package is not installed (scripts/test installs it).
'use strict';
const { execFileSync } = require('child_process');
const path = require('path');

const nodeDir = process.env.KOLVA_NODE_DIR || path.join(__dirname, '..', '..', 'var', 'node');
let antlr;
try {
  antlr = require(path.join(nodeDir, 'node_modules', 'antlr4ts-sql'));
} catch (e) {
  console.log('SKIP: antlr4ts-sql is not installed in ' + nodeDir);
  process.exit(77);
}
const { antlr4tsSQL, SQLDialect } = antlr;
const { PredictionMode } = require(path.join(nodeDir, 'node_modules', 'antlr4ts', 'atn', 'PredictionMode'));
const { BailErrorStrategy } = require(path.join(nodeDir, 'node_modules', 'antlr4ts', 'BailErrorStrategy'));
const parser = new antlr4tsSQL(SQLDialect.PLSQL);

const statements = JSON.parse(execFileSync(process.argv[2], { encoding: 'utf8' }));
// The grammar has no SET ROLE; that one statement is checked by its shape.
const setRole = /^SET ROLE [A-Z_][A-Z0-9_$#]* IDENTIFIED BY $/;
let failures = 0;
for (const s of statements) {
  const label = `${s.module}/${s.name}`;
  if (/^\s*SET\s+ROLE\b/i.test(s.sql)) {
    if (!setRole.test(s.sql)) { console.log(`FAIL ${label}: ${s.sql}`); failures++; }
    else console.log(`ok   ${label} (shape)`);
    continue;
  }
  const errors = [];
  const listener = { syntaxError: (r, sym, line, col, msg) => errors.push(`${line}:${col} ${msg.slice(0, 120)}`) };
  // Fast SLL prediction first; only a text it rejects is read again with full LL prediction.
  let tokens = parser.getTokens(s.sql, []);
  let p = parser.getParser(tokens, []);
  p.removeErrorListeners();
  p.interpreter.setPredictionMode(PredictionMode.SLL);
  p.errorHandler = new BailErrorStrategy();
  let fast = true;
  try { p.unit_statement(); } catch (e) { fast = false; }
  if (!fast || tokens.LT(1).type !== -1) {
    tokens = parser.getTokens(s.sql, [listener]);
    p = parser.getParser(tokens, [listener]);
    p.unit_statement();
  }
  // One statement per text, read to its end: a grammar that stops early read something else.
  const rest = tokens.LT(1);
  if (errors.length || rest.type !== -1) {
    failures++;
    const why = errors.join('; ') || `parsing stopped at line ${rest.line}:${rest.charPositionInLine}`;
    console.log(`FAIL ${label}: ${why}\n${s.sql}`);
  } else {
    console.log(`ok   ${label}`);
  }
}
console.log(`${statements.length - failures}/${statements.length} Oracle statements parsed`);
process.exit(failures ? 1 : 0);
