// A real MCP client (the TypeScript SDK's Client over StdioClientTransport)
// driven line by line by an end-to-end test: each line on standard input is
// one operation as JSON, each line on standard output its outcome as JSON
// ({"ok": true, "value": ...} or {"ok": false, "error": "..."}).
//   node mcp_sdk_client.cjs <command> [args...]   (NODE_PATH: the SDK's node_modules)
// Operations: connect, listTools, callTool {name, arguments}, ping, close
// (the server's exit code and signal once its input is closed).
const readline = require('node:readline');
const { Client } = require('@modelcontextprotocol/sdk/client/index.js');
const { StdioClientTransport } = require('@modelcontextprotocol/sdk/client/stdio.js');

const [command, ...args] = process.argv.slice(2);
const transport = new StdioClientTransport({ command, args, env: { ...process.env }, stderr: 'pipe' });
const client = new Client({ name: 'zelvo-e2e', version: '1.0.0' });
let stderr = '';
transport.stderr.on('data', (chunk) => { stderr += chunk; });
let exited = null;

const operations = {
  async connect() {
    await client.connect(transport);
    transport._process.on('exit', (code, signal) => { exited = { code, signal }; });
    return { server: client.getServerVersion(), capabilities: client.getServerCapabilities() };
  },
  listTools: () => client.listTools(),
  callTool: (op) => client.callTool({ name: op.name, arguments: op.arguments ?? {} }),
  ping: () => client.ping(),
  async close() {
    const child = transport._process;
    const done = exited ? Promise.resolve() : new Promise((resolve) => child.once('exit', resolve));
    await client.close();
    await done;
    return { ...exited, stderr };
  },
};

const lines = readline.createInterface({ input: process.stdin });
let queue = Promise.resolve();
lines.on('line', (line) => {
  queue = queue.then(async () => {
    const op = JSON.parse(line);
    try {
      const value = await operations[op.op](op);
      process.stdout.write(JSON.stringify({ ok: true, value: value ?? null }) + '\n');
    } catch (error) {
      process.stdout.write(JSON.stringify({ ok: false, error: String(error && error.message || error) }) + '\n');
    }
  });
});
lines.on('close', () => queue.then(() => process.exit(0)));
