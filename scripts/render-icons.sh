#!/usr/bin/env bash
# Renders the PNG icons of the QML tree from their SVG sources in qml/Resources/icons/src/.
# The PNG files are kept in the repository beside the sources; run this after changing a source.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${VARDEON_BUILD_DIR:-$here/build}"
cmake --build "$build" --target svg2png
icons="$here/qml/Resources/icons"
# name width height
while read -r name width height; do
  QT_QPA_PLATFORM=offscreen "$build/tools/svg2png/svg2png" "$icons/src/$name.svg" "$icons/$name.png" "$width" "$height"
done <<'LIST'
App_lock 96 96
settings_darkldpi 72 72
checkmark_black 64 64
checkmark 64 64
userprofilexhdpi 192 192
low_battery_white 400 200
wifi_excellent 96 96
wifi_high 96 96
wifi_medium 96 96
wifi_low 96 96
no_wifi 96 96
padlock 96 96
search_clearldpi 48 48
show_password 96 96
hide_password 96 96
Orders_synced 512 512
backmdpi 96 96
nextmdpi 96 96
cloud_active 96 96
cloud_deactive 96 96
draft 96 96
printer 96 96
target_area 96 96
Fax 96 96
inprosess 96 96
Complete_status 96 96
draft_white 96 96
Orders_synced_white 96 96
cloud_deactive_white 96 96
inprosess_white 96 96
local_printer_white 96 96
Fax_white 96 96
target_area_white 96 96
add 96 96
addNewDrugldpi 96 96
residentinfo 96 96
no_order_availableldpi 512 512
No_Prescriptionfoundldpi 512 512
loadingImage 256 320
newadmission_binder 400 540
close_blackldpi 96 96
historyldpi 96 96
metainfo 96 96
0to1filter 96 96
1to0filter 96 96
cloud_download 96 96
cloud_upload 96 96
battery5 120 80
battery10 120 80
battery15 120 80
battery20 120 80
battery25 120 80
battery30 120 80
battery35 120 80
battery40 120 80
battery45 120 80
battery50 120 80
battery55 120 80
battery60 120 80
battery65 120 80
battery70 120 80
battery75 120 80
battery80 120 80
battery85 120 80
battery90 120 80
battery95 120 80
battery100 120 80
LIST
