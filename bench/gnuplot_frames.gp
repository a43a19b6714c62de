# What a user might do instead: gnuplot plotting the six channels of every frame against the
# time of day into a 640 x 480 PNG. Run as: gnuplot -e "log='FILE'; out='PNG'" gnuplot_frames.gp
# The whole line is column 1 (no tab in a FrameLog); fields are cut by kind as the programs do.
# ShiftedHex lines would need unshifting, which gnuplot has no function for: they are skipped.
set terminal png size 640,480
set output out
set datafile separator "\t"
set xrange [0:24]
set yrange [0:4096]
set key off
dec(s) = ("1".s) - 10**strlen(s)
hex(s) = ("0x".s) + 0
kind(s) = strstrt("|.z<", substr(s, 5, 5))
hours(s) = dec(substr(s, 1, 2)) + dec(substr(s, 3, 4)) / 60.0
channel(s, n) = kind(s) == 1 && strlen(s) >= 30 ? hex(substr(s, 12 + 3*n, 14 + 3*n)) : \
                kind(s) == 3 && strlen(s) >= 38 ? hex(substr(s, 14 + 4*n, 16 + 4*n)) : \
                kind(s) == 4 && strlen(s) >= 45 ? dec(substr(s, 16 + 5*n, 19 + 5*n)) : 1/0
plot for [n=0:5] log using (hours(strcol(1))):(channel(strcol(1), n)) with dots
