// A stand-in for the Discord client's local IPC: a Unix socket server that records every frame
// with its time and answers as the test's script says.
import { createServer } from "node:net";
import { join } from "node:path";

export const OP = { handshake: 0, frame: 1, close: 2, ping: 3, pong: 4 };

export function encodeFrame(op, body) {
  const bytes = Buffer.isBuffer(body) ? body : Buffer.from(typeof body === "string" ? body : JSON.stringify(body));
  const header = Buffer.alloc(8);
  header.writeUInt32LE(op, 0);
  header.writeUInt32LE(bytes.length, 4);
  return Buffer.concat([header, bytes]);
}

// Resolves with `check()`'s value once it gives one; `waiters` get called on every change.
function waitFor(waiters, timeoutMs, what, check) {
  return new Promise((resolve, reject) => {
    const done = () => {
      clearTimeout(timer);
      const i = waiters.indexOf(poll);
      if (i >= 0) waiters.splice(i, 1);
    };
    const timer = setTimeout(() => {
      done();
      reject(new Error(`${what} did not come within ${timeoutMs} ms`));
    }, timeoutMs);
    const poll = () => {
      const found = check();
      if (found) {
        done();
        resolve(found.value);
      }
    };
    waiters.push(poll);
    poll();
  });
}

// One accepted connection: its frames as they arrive, and helpers to answer.
class PeerConnection {
  constructor(socket, index) {
    this.socket = socket;
    this.index = index;
    this.openedAt = Date.now();
    this.endedAt = null;
    this.frames = [];
    this.waiters = [];
    this.buffer = Buffer.alloc(0);
    this.ended = new Promise((resolve) => (this.resolveEnded = resolve));
    socket.on("data", (chunk) => this.receive(chunk));
    socket.on("error", () => {});
    const ended = () => {
      this.endedAt ??= Date.now();
      this.resolveEnded(this.endedAt);
      this.notify();
    };
    socket.on("end", ended);
    socket.on("close", ended);
  }

  receive(chunk) {
    this.buffer = Buffer.concat([this.buffer, chunk]);
    while (this.buffer.length >= 8) {
      const op = this.buffer.readUInt32LE(0);
      const length = this.buffer.readUInt32LE(4);
      if (this.buffer.length < 8 + length) break;
      const raw = this.buffer.subarray(8, 8 + length).toString("utf8");
      this.buffer = this.buffer.subarray(8 + length);
      let json;
      try {
        json = JSON.parse(raw);
      } catch {
        json = undefined;
      }
      this.frames.push({ op, raw, json, at: Date.now() });
    }
    this.notify();
  }

  notify() {
    for (const waiter of [...this.waiters]) waiter();
  }


  // Resolves with the n-th frame (0-based) once it has arrived; null when the connection ends first.
  frame(n, timeoutMs = 15000) {
    return waitFor(this.waiters, timeoutMs, `frame ${n}`, () => {
      if (this.frames.length > n) return { value: this.frames[n] };
      if (this.endedAt !== null) return { value: null };
      return null;
    });
  }

  send(op, body) {
    this.socket.write(encodeFrame(op, body));
  }
  sendRaw(bytes) {
    this.socket.write(bytes);
  }
  ready() {
    this.send(OP.frame, { cmd: "DISPATCH", data: { v: 1 }, evt: "READY", nonce: null });
  }
  acknowledge(request, nonce = request.json.nonce) {
    this.send(OP.frame, { cmd: "SET_ACTIVITY", data: request.json.args.activity, evt: null, nonce });
  }
  close() {
    this.socket.end();
  }
}

// Listens on `name` (default "discord-ipc-0") in `folder`. `onConnection(conn)` runs the script of
// each accepted connection; connections are kept in order.
export async function startPeer({ folder, name = "discord-ipc-0", onConnection = () => {} }) {
  const path = join(folder, name);
  const connections = [];
  const waiters = [];
  const server = createServer((socket) => {
    const conn = new PeerConnection(socket, connections.length);
    connections.push(conn);
    for (const waiter of [...waiters]) waiter();
    Promise.resolve(onConnection(conn)).catch(() => {});
  });
  await new Promise((resolve, reject) => {
    server.once("error", reject);
    server.listen(path, resolve);
  });

  // Resolves with the n-th connection (0-based) once it has been accepted.
  function connection(n, timeoutMs = 15000) {
    return waitFor(waiters, timeoutMs, `connection ${n}`, () => (connections.length > n ? { value: connections[n] } : null));
  }

  async function stop() {
    for (const conn of connections) conn.socket.destroy();
    await new Promise((resolve) => server.close(resolve));
  }
  return { path, connections, connection, stop };
}

// Answers like the Discord client: READY after the handshake, the acknowledgement after the request.
export async function answerNormally(conn) {
  const handshake = await conn.frame(0);
  if (!handshake) return;
  conn.ready();
  const request = await conn.frame(1);
  if (!request) return;
  conn.acknowledge(request);
}
