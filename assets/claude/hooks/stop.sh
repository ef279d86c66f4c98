#!/usr/bin/env sh
cat <<'EOF'
[ZELVO STOP CHECKLIST]

  [ ] Was AI/START.md respected?
  [ ] Was the vault context considered (Context, Decisions, Patterns, Memory)?
  [ ] Did Vael call only the agents that were needed?
  [ ] Did Rade review structural risk (contracts, architecture, dependencies)?
  [ ] Did Vevava validate the change?
  [ ] Is there minimum evidence (build, tests, logs or explicit analysis)?
  [ ] Was the vault updated (snapshot, timeline, patterns, errors)?
  [ ] Do the new documents carry [[wiki links]] to context and decisions?

If any answer is "no", say which one and why before closing the task.
EOF
exit 0
