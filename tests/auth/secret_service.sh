#!/usr/bin/env bash
# Runs secret_service_tests: `running` under a private D-Bus with gnome-keyring-daemon unlocked by a
# test password, `absent` with no bus to reach, `no-login` with a daemon that has no login keyring,
# `locked` with the login keyring locked again.
set -euo pipefail
tests=$1 mode=$2
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
mkdir -m 700 "$home/run"
export HOME=$home XDG_DATA_HOME=$home/data XDG_RUNTIME_DIR=$home/run
unset DISPLAY WAYLAND_DISPLAY
case $mode in
  running)
    # shellcheck disable=SC2016
    exec dbus-run-session -- bash -c '
      printf %s test-password | gnome-keyring-daemon --unlock --components=secrets >/dev/null
      exec "$0" --gtest_filter=SecretService.SealsWithAKeyKeptInTheKeyringAndReadsItBack' "$tests" ;;
  absent)
    export DBUS_SESSION_BUS_ADDRESS=unix:path=$home/run/no-bus
    exec "$tests" --gtest_filter=SecretService.WithoutOneSavingRefusesAndSaysWhatToDo ;;
  no-login)
    # A keyring daemon that was never given a password: it has no login keyring to keep a key in.
    # shellcheck disable=SC2016
    exec dbus-run-session -- bash -c '
      gnome-keyring-daemon --start --components=secrets >/dev/null 2>&1
      exec "$0" --gtest_filter=SecretService.WithoutALoginKeyringSayToCreateOne' "$tests" ;;
  locked)
    # shellcheck disable=SC2016
    exec dbus-run-session -- bash -c '
      printf %s test-password | gnome-keyring-daemon --unlock --components=secrets >/dev/null
      gdbus call --session --dest org.freedesktop.secrets --object-path /org/freedesktop/secrets \
        --method org.freedesktop.Secret.Service.Lock "[\"/org/freedesktop/secrets/collection/login\"]" >/dev/null
      exec "$0" --gtest_filter=SecretService.WithTheLoginKeyringLockedSayToUnlockIt' "$tests" ;;
esac
