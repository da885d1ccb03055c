#!/usr/bin/env bash
# The program's main job: the client `kestrune` started headless against the local server farm.
# Makes a private run folder with its own HOME and XDG folders, a signing key, a CA and the farm's
# certificate (openssl tool), writes the install (settings.ini, the scrambled and signed
# Kestrune.ini and feature.ini, the CA as trust anchor), starts the farm, starts the client with a
# table link (English) and a second copy with the same link, ends the client with SIGTERM, starts it
# once more in a fresh home with a French LANG, stops the farm and prints what the logs say. The run folder keeps the logs and the install; its keys and the farm's
# settings are removed when the run ends.
set -euo pipefail
build_dir="$(cd "${1:-build/release}" && pwd)"
link="kestrunebe://table/42"
site="KestruneBE"
server_name="static"
wait_limit=30 # seconds for each step to show in a log

farm_bin="$build_dir/tools/kestrunefarm"
scramble_bin="$build_dir/tools/scrambleini"
msgfile_bin="$build_dir/tools/kestrunemsgfile"
client_bin="$build_dir/kestrune"
messages_source="$(cd "$(dirname "$0")/.." && pwd)/resources/i18n/messages.txt"
msgfile_xor="5A"
for bin in "$farm_bin" "$scramble_bin" "$msgfile_bin" "$client_bin"; do
    [ -x "$bin" ] || { echo "run: missing program $bin" >&2; exit 1; }
done

umask 077
run="$(mktemp -d "${TMPDIR:-/tmp}/kestrune-run.XXXXXX")"
chmod 0700 "$run"
home="$run/home"
home_fr="$run/home-fr"
resources="$run/resources"
keys="$run/keys"
for h in "$home" "$home_fr"; do
    mkdir -p "$h/.config" "$h/.local/share" "$h/.local/state" "$h/.cache" "$h/runtime"
done
mkdir -p "$resources/certs" "$keys"
farm_log="$run/farm.log"
client_out="$run/client.out"
second_out="$run/second.out"
french_out="$run/french.out"

farm_pid=""
client_pid=""
recorder_pid=""
finished=0
cleanup() {
    local status=$?
    for pid in $client_pid $farm_pid $recorder_pid; do
        kill -KILL "$pid" 2>/dev/null || true
    done
    rm -rf "$keys" "$run/farm.ini"
    [ "$finished" = 1 ] || echo "run: failed; the logs are in $run" >&2
    exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

fail() {
    echo "run: $*" >&2
    exit 1
}

# Waits until the file has a line matching the pattern (grep -E); fails after wait_limit seconds.
wait_for_line() {
    local file="$1" pattern="$2" what="$3" i
    for ((i = 0; i < wait_limit * 10; i++)); do
        grep -qE "$pattern" "$file" 2>/dev/null && return 0
        sleep 0.1
    done
    fail "$what did not show in $file within $wait_limit s"
}

# Waits until the file has at least count lines matching the pattern; fails after wait_limit seconds.
wait_for_lines() {
    local file="$1" pattern="$2" count="$3" what="$4" i
    for ((i = 0; i < wait_limit * 10; i++)); do
        [ "$(grep -cE "$pattern" "$file" 2>/dev/null)" -ge "$count" ] && return 0
        sleep 0.1
    done
    fail "$what did not show in $file within $wait_limit s"
}

# The log file (its name is the module's) of the client run in the home $1 with output $2, once it exists.
find_client_log() {
    local i file
    for ((i = 0; i < wait_limit * 10; i++)); do
        file="$(find "$1/.local/state" -type f -name 'Kestrune.log*' -print -quit)"
        [ -n "$file" ] && { echo "$file"; return 0; }
        sleep 0.1
    done
    fail "the client wrote no log under $1/.local/state within $wait_limit s (its output: $(tail -3 "$2"))"
}


# --- Keys and certificates ---
quiet_openssl() { openssl "$@" 2>>"$run/openssl.err" || fail "openssl $1 failed: $(tail -1 "$run/openssl.err")"; }
quiet_openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:2048 -out "$keys/signing.pem"
quiet_openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -out "$keys/ca.key"
quiet_openssl req -x509 -new -key "$keys/ca.key" -subj "/CN=Kestrune run CA" -days 2 -out "$keys/ca.pem" \
    -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign"
quiet_openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:2048 -out "$keys/server.key"
quiet_openssl req -new -key "$keys/server.key" -subj "/CN=$server_name" -out "$keys/server.csr"
printf 'basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature,keyEncipherment\nextendedKeyUsage=serverAuth\nsubjectAltName=DNS:%s,IP:127.0.0.1\n' \
    "$server_name" >"$keys/server.ext"
quiet_openssl x509 -req -in "$keys/server.csr" -CA "$keys/ca.pem" -CAkey "$keys/ca.key" -CAcreateserial \
    -days 2 -extfile "$keys/server.ext" -out "$keys/server.pem"
rm -f "$keys/ca.key" # nothing else is issued under this CA
signing_key="$(openssl rsa -in "$keys/signing.pem" -RSAPublicKey_out -outform DER 2>/dev/null | base64 -w0)"
[ -n "$signing_key" ] || fail "the signing key's public half could not be written"

# --- The farm ---
cat >"$run/farm.ini" <<EOF
[server]
user=runuser
password=$(openssl rand -hex 16)
certificate=$keys/server.pem
key=$keys/server.key
EOF
"$farm_bin" "$run/farm.ini" >"$farm_log" 2>&1 &
farm_pid=$!
wait_for_line "$farm_log" 'KestruneFarm: listening on 127\.0\.0\.1:[0-9]+' "the farm's listening line"
farm_port="$(grep -oE 'listening on 127\.0\.0\.1:[0-9]+' "$farm_log" | head -1 | sed 's/.*://')"

# --- The analytics endpoint: the recorder of the tests, which writes down every hit it is sent ---
analytics_hits="$run/analytics.hits"
start_analytics_recorder() {
    python3 "$(dirname "$0")/../gui/tests/analyticsrecorder.py" </dev/null >"$analytics_hits" 2>"$run/analytics.err" &
    recorder_pid=$!
    wait_for_line "$analytics_hits" '^listening [0-9]+$' "the analytics recorder's port"
    analytics_port="$(sed -n 's/^listening //p' "$analytics_hits" | head -1)"
}
# The install's analytics settings: the recorder as the measurement endpoint.
analytics_settings() {
    printf '[AnalyticsSettings]\nendpoint=127.0.0.1:%s\n' "$analytics_port"
}
# Waits until the recorder has answered count hits in all.
wait_for_analytics_hits() {
    wait_for_lines "$analytics_hits" '^answered 200$' "$1" "the client's analytics hits"
}
# Prints every hit the recorder received: its request line, its tracking id, type and page or event,
# then its whole body.
show_analytics_hits() {
    echo "The analytics hits the client sent (recorded by $analytics_hits):"
    awk '/^hit / { line = substr($0, 5) }
         /^body / { body = substr($0, 6); n = split(body, params, "&"); summary = ""
                    for (i = 1; i <= n; i++) if (params[i] ~ /^(tid|t|cd|ec|ea)=/) summary = summary " " params[i]
                    printf "  %s%s\n    %s\n", line, summary, body }
         /^(answered|closed)/ { print "    " $0 }' "$analytics_hits"
    [ "$(grep -cE '^body v=1&tid=[^&]+&.*&t=screenview&cd=kr7%252Dinstalled&' "$analytics_hits")" -ge 2 ] ||
        fail "the fresh installation's two screen views of kr7-installed did not reach the recorder"
}
start_analytics_recorder

# --- The install ---
# A signed, scrambled INI file: the Base64 SHA-1 RSA signature line over the text, then the text.
write_signed_ini() {
    local name="$1" text="$resources/$1.text"
    cat >"$text.body"
    openssl dgst -sha1 -sign "$keys/signing.pem" -out "$text.sig" "$text.body" || fail "signing $name failed"
    { base64 -w0 "$text.sig"; printf '\n'; cat "$text.body"; } >"$text"
    "$scramble_bin" "$text" "$resources/$name" || fail "scrambling $name failed"
    rm -f "$text" "$text.body" "$text.sig"
}
cat >"$resources/settings.ini" <<EOF
[CommSSLKeys]
signedinikey=$signing_key
[I18nSettings]
msgfilexor=$msgfile_xor
EOF
# The client's texts: the English message file, signed ("#" and the Base64 signature line) and scrambled.
messages="$resources/messages"
openssl dgst -sha1 -sign "$keys/signing.pem" -out "$messages.sig" "$messages_source" || fail "signing the messages failed"
{ printf '#%s\n' "$(base64 -w0 "$messages.sig")"; cat "$messages_source"; } >"$messages.signed"
"$msgfile_bin" "$messages.signed" "$msgfile_xor" "$resources/i18n.msg_cli.txt" || fail "writing the message file failed"
rm -f "$messages.sig" "$messages.signed"
write_signed_ini Kestrune.ini <<EOF
[App]
Module=$site
[ConnectR]
host0=127.0.0.1
port0=$farm_port
[Connect]
sni=$server_name
[Theme]
Lobby=default
Table=default
[Config]
BackSize=100x140
EOF
write_signed_ini feature.ini <<EOF
[User]
StoreUserIni=1
EOF
analytics_settings >>"$resources/settings.ini"
cp "$keys/ca.pem" "$resources/certs/kestrune-run-ca.pem"

# --- The client, headless, and a second copy with the same link ---
# client := the command that runs the client headless in the home $1 with the language $2 (a command,
# not a function, so that a client started in the background is the process its pid names).
client_in() {
    local h="$1" lang="$2"
    client=(env -u DISPLAY -u WAYLAND_DISPLAY -u LC_ALL -u LC_MESSAGES LANG="$lang" HOME="$h" XDG_CONFIG_HOME="$h/.config" \
        XDG_DATA_HOME="$h/.local/share" XDG_STATE_HOME="$h/.local/state" XDG_CACHE_HOME="$h/.cache" \
        XDG_RUNTIME_DIR="$h/runtime" KESTRUNE_RESOURCES="$resources" "$client_bin")
}
started='AppModule::Start\(\) = |========= GlobalMemoryStatus ========='
client_in "$home" en_US.UTF-8
"${client[@]}" "$link" >"$client_out" 2>&1 &
client_pid=$!
client_log="$(find_client_log "$home" "$client_out")"
wait_for_line "$client_log" "$started" "the client's start"
# The first copy kept its own link for the lobby; the handed one is kept a second time.
second_status="$("${client[@]}" "$link" >"$second_out" 2>&1; echo $?)" || true
wait_for_lines "$client_log" 'c2l \{.*\} @ ' 2 "the link handed to the first copy"
wait_for_analytics_hits 2
# Ends the client started last; its status (stopped) is the exit code, or 128 + the signal that ended it.
stop_client() {
    stopped=0
    kill -TERM "$client_pid"
    wait "$client_pid" || stopped=$?
    client_pid=""
}
stop_client
client_status="$stopped"

# --- The client once more, French, in a home of its own (the first one saved its locale) ---
client_in "$home_fr" fr_FR.UTF-8
"${client[@]}" "$link" >"$french_out" 2>&1 &
client_pid=$!
french_log="$(find_client_log "$home_fr" "$french_out")"
wait_for_line "$french_log" "$started" "the French client's start"
wait_for_analytics_hits 4
stop_client
french_status="$stopped"
kill -TERM "$farm_pid"
farm_status=0
wait "$farm_pid" || farm_status=$?
farm_pid=""

# --- The account ---
# The text of the first log line matching the pattern, without its time stamp.
first_line() { grep -m1 -E "$2" "$1" 2>/dev/null | sed -E 's/^[0-9:]+ +//' || true; }
show() { printf '  %-30s %s\n' "$1" "${2:-(not in the log)}"; }
start_line="$(first_line "$client_log" 'AppModule::Start\(\) = ')"
[ -n "$start_line" ] || ! grep -q '========= GlobalMemoryStatus =========' "$client_log" ||
    start_line="1 (its last step logged \"========= GlobalMemoryStatus =========\")"
echo "Kestrune run in $run"
echo "The farm ($farm_log):"
show "listening" "$(first_line "$farm_log" 'KestruneFarm: listening')"
echo "The client ($client_bin $link, headless):"
init_line="$(first_line "$client_log" 'AppModule::Init\(\) = ')"
[ -n "$init_line" ] || [ ! -s "$client_log" ] || init_line="1 (its log is open)"
show "Init" "$init_line"
show "Start" "$start_line"
show "log file" "$client_log"
# The settings file of the client run in the home $1, and its saved locale.
settings_file() { find "$1/.config" -name '*.user.ini' -print -quit; }
saved_locale() { grep -m1 -oE '^Locale=[0-9]+' "$(settings_file "$1")" 2>/dev/null || true; }
show "settings file" "$(settings_file "$home")"
show "locale" "$(first_line "$client_log" 'setting locale to ')"
show "  its texts" "$(first_line "$client_log" 'loaded [0-9]+ localized messages')"
show "  saved" "$(saved_locale "$home")"
show "routing rule" "$(first_line "$client_log" 'Rule is added: ip:\*:\*:')"
show "  its address" "$(grep -A1 -m1 -E 'Rule is added: ip:\*:\*:' "$client_log" | tail -1 | sed -E 's/^[0-9:.]+ +//; s/^ *>//')"
show "trusted certificate" "$(first_line "$client_log" '^([0-9:.]+ +)?Trusted certificate ')"
show "expected server name" "$(first_line "$client_log" 'Expected server name ')"
# The instance parameters' machine entries are logged by name alone ("GUID" for "INSTALL").
show "instance parameters" "$(grep -E '^([0-9:.]+ +)?[A-Z][A-Z0-9_]*( /)?$' "$client_log" | sed -E 's/^[0-9:.]+ +//' | sort -u | tr '\n' ' ')"
show "lobby window" "$(first_line "$client_log" 'Headless dialog [0-9]+ .*shown')"
show "dialog text" "$(first_line "$client_log" "Headless dialog [0-9]+ .*shown: text '[^']")"
echo "The second copy (same link):"
show "said" "$(first_line "$client_log" 'Another instance has been found, terminating\.\.\.')"
show "its exit status" "$second_status"
show "link kept for the lobby" "$(first_line "$client_log" 'c2l \{.*\} @ 11473')"
echo "The client once more, LANG=fr_FR.UTF-8 ($french_log):"
show "locale" "$(first_line "$french_log" 'setting locale to ')"
show "  its texts" "$(first_line "$french_log" 'loaded [0-9]+ localized messages')"
show "  saved" "$(saved_locale "$home_fr")"
show "lobby window" "$(first_line "$french_log" 'Headless dialog [0-9]+ .*shown')"
show "its exit status (SIGTERM)" "$french_status"
echo "Connections: none opened; the lobby's and the tables' connections, which log in, come later."
show "client exit status (SIGTERM)" "$client_status"
show "farm exit status (SIGTERM)" "$farm_status"
[ "$client_status" = 0 ] || fail "the client ended with status $client_status"
[ "$second_status" = 0 ] || fail "the second copy ended with status $second_status"
grep -q 'Another instance has been found, terminating\.\.\.' "$client_log" || fail "the second copy did not say that it found the first"
[ "$french_status" = 0 ] || fail "the French client ended with status $french_status"
grep -q 'setting locale to 0\.\.\.' "$client_log" || fail "the client did not switch to English"
grep -q 'setting locale to 3\.\.\.' "$french_log" || fail "the French client did not switch to French"
[ "$(saved_locale "$home_fr")" = "Locale=3" ] || fail "the French client did not save its locale"
[ "$farm_status" = 0 ] || fail "the farm ended with status $farm_status"
show_analytics_hits
finished=1
