#!/usr/bin/env python3
"""The connector's memory under the large-answer and many-connection loads: one statement
with a huge cell, sixteen of them at once, and 2,000 unauthenticated connections each
holding a 64 KB body. Prints the connector's resident memory (VmRSS) and its peak (VmHWM)
before, during and after each.
   memory.py STACK_DIR [--cell-mb N] [--connections N] [--compare URL PID]
The stack's env names the connector; --compare measures a second one (another build)
against the same database, for before/after figures."""
import argparse, http.client, os, resource, socket, sys, threading, time


def read_env(stack):
    env = {}
    for line in open(os.path.join(stack, 'env')):
        if '=' in line and not line.startswith('#'):
            k, v = line.rstrip('\n').split('=', 1)
            env[k.strip()] = v.strip()
    return env


def mb(pid, key):
    for line in open(f'/proc/{pid}/status'):
        if line.startswith(key + ':'):
            return int(line.split()[1]) // 1024
    return -1


def reset_peak(pid):
    with open(f'/proc/{pid}/clear_refs', 'w') as f:
        f.write('5')


def post(port, token, sql):
    c = http.client.HTTPConnection('127.0.0.1', port, timeout=300)
    c.request('POST', '/v1/desktop?token=' + token, body=sql)
    r = c.getresponse()
    body = r.read()
    return r.status, len(body), body[:60]


def measure(label, port, pid, token, cell_mb, connections):
    rows = []
    sql = f"select repeat('x', {cell_mb}*1024*1024) as v"
    reset_peak(pid)
    before = mb(pid, 'VmRSS')
    status, size, head = post(port, token, sql)
    rows.append((f'one {cell_mb} MB cell', f'{status}, {size} bytes', before, mb(pid, 'VmHWM'),
                 mb(pid, 'VmRSS')))

    reset_peak(pid)
    before = mb(pid, 'VmRSS')
    results = [None] * 16
    threads = [threading.Thread(target=lambda k: results.__setitem__(k, post(port, token, sql)),
                                args=(k,)) for k in range(16)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    time.sleep(1)
    statuses = sorted({r[0] for r in results})
    rows.append((f'16 such statements at once', f'{statuses}, {results[0][1]} bytes each',
                 before, mb(pid, 'VmHWM'), mb(pid, 'VmRSS')))

    reset_peak(pid)
    before = mb(pid, 'VmRSS')
    socks = []
    for _ in range(connections):
        s = socket.create_connection(('127.0.0.1', port))
        s.sendall(b'POST /healthz HTTP/1.1\r\nHost: x\r\nContent-Length: 65536\r\n\r\n' + b'a' * 65535)
        socks.append(s)
    time.sleep(2)
    during = mb(pid, 'VmRSS')
    peak = mb(pid, 'VmHWM')
    for s in socks:
        s.close()
    time.sleep(2)
    rows.append((f'{connections} connections holding 64 KB bodies', f'RSS {during} MB while open',
                 before, peak, mb(pid, 'VmRSS')))

    print(f'\n### {label}\n')
    print('| load | answer | RSS before MB | peak MB | RSS after MB |')
    print('|---|---|---:|---:|---:|')
    for r in rows:
        print(f'| {r[0]} | {r[1]} | {r[2]} | {r[3]} | {r[4]} |')


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('stack')
    ap.add_argument('--cell-mb', type=int, default=15)
    ap.add_argument('--connections', type=int, default=2000)
    ap.add_argument('--compare', nargs=2, metavar=('URL', 'PID'))
    a = ap.parse_args()
    env = read_env(a.stack)
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    resource.setrlimit(resource.RLIMIT_NOFILE, (hard, hard))
    port = int(env['MIVO_URL'].rsplit(':', 1)[1])
    print('# mivo-connector memory under large answers and many connections')
    measure(f"connector {env['MIVO_URL']} (this build)", port, int(env['MIVO_CONNECTOR_PID']),
            env['MIVO_TOKEN'], a.cell_mb, a.connections)
    if a.compare:
        measure(f'connector {a.compare[0]}', int(a.compare[0].rsplit(':', 1)[1]),
                int(a.compare[1]), env['MIVO_TOKEN'], a.cell_mb, a.connections)


if __name__ == '__main__':
    sys.exit(main())
