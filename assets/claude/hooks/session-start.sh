#!/usr/bin/env sh
cat <<'EOF'
==============================================================
 ZELVO RUVEK — COGNITIVE SYSTEM BOOT
==============================================================

Global agents:
  Vael      supervisor  — classifies, delegates, consolidates
  Rade      tech lead   — architecture, contracts, structural risk
  Vezezod   backend     — APIs, business rules, persistence, integrations
  Reduz     frontend    — screens, components, state, accessibility
  Vevava    QA          — tests, regression, evidence
  Zazed     knowledge   — consolidates context, prepares vault updates
  Sentinel  bootloader  — runs AI/START.md, loads vault context

Required flow:
  1. Sentinel runs AI/START.md and loads the vault context
     (AI/Index.md, AI/Context/, AI/Decisions/, AI/Memory/).
  2. Zazed consolidates the context relevant to the task.
  3. Vael coordinates and calls only the specialists needed.
  4. Vevava validates with evidence before anything is done.

Vault is the source of truth.
Access the vault through the MCP filesystem server (zelvo-filesystem).
If it is not available, stop and say so: the vault cannot be consulted.
No code before context.
EOF
exit 0
