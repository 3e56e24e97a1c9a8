#!/usr/bin/env bash
# Prints a traffic history for the demos: DAYS days before today (twelve by default), and today
# too when TODAY is given, in the history file's own form.
days=${1:-12}
last=1
[ -n "${2:-}" ] && last=0
echo "date,received,sent,money"
for back in $(seq "$days" -1 "$last"); do
  received=$(( (40 + (back * 37) % 90) * 1000000 )); sent=$(( received / 9 ))
  echo "$(date -d "-$back day" +%F),$received,$sent,$(( (received + sent) * 3 / 1024000 )).0000"
done
