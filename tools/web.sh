#!/bin/sh
# The game in the browser: installs what is missing, builds the web folder build-web/dist/ and
# serves it.
#   ./tools/web.sh          build, then serve it on http://localhost:8080/
#   ./tools/web.sh build    build only
#   ./tools/web.sh --lan    build, then serve it to phones on this network over HTTPS
# SLOG_WEB_PORT sets the port (default 8080, or 8443 with --lan).
set -eu
cd "$(dirname "$0")/.."
mode=serve
case "${1:-}" in
    "") ;;
    build) mode=build ;;
    --lan) mode=lan ;;
    -h|--help) sed -n '2,7s/^# \{0,1\}//p' "$0"; exit 0 ;;
    *) echo "web.sh: unknown argument '$1' (build, --lan or none)" >&2; exit 2 ;;
esac
[ $# -le 1 ] || { echo "web.sh: one argument at most" >&2; exit 2; }

./tools/web/install-deps.sh

# The C++ build writes the module (slogmire.js, .wasm, .data) into build-web/dist/; the page,
# manifest, icons, notices and offline worker go around it.
if [ -x tools/web/build.sh ]; then
    ./tools/web/build.sh
fi
node tools/web/assemble.mjs --out build-web/dist

case $mode in
build)
    exit 0 ;;
serve)
    port=${SLOG_WEB_PORT:-8080}
    echo "open http://localhost:$port/ (Ctrl-C stops)"
    exec node tools/web/serve.mjs build-web/dist --host 127.0.0.1 --port "$port" --gzip ;;
esac

# --lan: phones need a secure page for the offline worker and the orientation events, so HTTPS
# with a certificate of this machine's own, signed by a local authority that a phone can trust
# once (then the worker installs, too: browsers refuse it behind a certificate warning).
port=${SLOG_WEB_PORT:-8443}
ips=$(hostname -I 2>/dev/null | tr ' ' '\n' | grep -E '^[0-9]+(\.[0-9]+){3}$' | grep -v '^127\.' || true)
if [ -z "$ips" ]; then
    echo "web.sh: this machine has no network address for --lan" >&2
    exit 1
fi
tls=build-web/lan-tls
mkdir -p "$tls"
san="DNS:localhost,IP:127.0.0.1"
for ip in $ips; do san="$san,IP:$ip"; done
(
    umask 077
    if [ ! -f "$tls/ca.crt" ] || [ ! -f "$tls/ca.key" ]; then
        openssl req -x509 -newkey rsa:2048 -nodes -sha256 -days 3650 -keyout "$tls/ca.key" -out "$tls/ca.crt" \
            -subj "/CN=Slogmire test authority $(hostname)" \
            -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" 2>/dev/null
        rm -f "$tls/server.crt"
    fi
    if [ ! -f "$tls/server.crt" ] || [ "$(cat "$tls/san" 2>/dev/null)" != "$san" ]; then
        openssl req -newkey rsa:2048 -nodes -sha256 -keyout "$tls/server.key" -out "$tls/server.csr" \
            -subj "/CN=Slogmire on $(hostname)" 2>/dev/null
        printf 'subjectAltName=%s\nbasicConstraints=CA:FALSE\nkeyUsage=digitalSignature,keyEncipherment\nextendedKeyUsage=serverAuth\n' \
            "$san" >"$tls/ext.cnf"
        # 397 days: the longest a browser accepts for a server certificate.
        openssl x509 -req -sha256 -days 397 -in "$tls/server.csr" -CA "$tls/ca.crt" -CAkey "$tls/ca.key" \
            -CAcreateserial -out "$tls/server.crt" -extfile "$tls/ext.cnf" 2>/dev/null
        echo "$san" >"$tls/san"
    fi
)
echo "On a phone on this network, open:"
for ip in $ips; do echo "    https://$ip:$port/"; done
echo "The certificate is this machine's own, so the browser warns first. To install the game and play"
echo "it offline, have the phone trust this machine's authority once (its security settings install a"
echo "CA certificate): https://$(echo "$ips" | head -n1):$port/slogmire-ca.crt"
echo "(Ctrl-C stops)"
exec node tools/web/serve.mjs build-web/dist --host 0.0.0.0 --port "$port" --gzip \
    --tls "$tls/server.crt" "$tls/server.key" --extra /slogmire-ca.crt "$tls/ca.crt"
