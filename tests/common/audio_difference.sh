# Sourced by the tests that compare two renders of one file.

# The largest difference of two renders that is float rounding: far above
# the rounding of a float (about -150 dB here) and far below any difference
# of sound.
float_rounding_db=-120

# The peak of the difference of two audio files, in dB ("-inf" where they
# are equal).
#   difference_db A.wav B.wav
difference_db() {
    sox -m -v 1 "$1" -v -1 "$2" -n stats 2>&1 | awk '/^Pk lev dB/ { print $4 }'
}

# Whether a difference in dB is at most a limit.
#   at_most_db DIFFERENCE LIMIT
at_most_db() {
    awk -v d="$1" -v limit="$2" 'BEGIN { exit !(d == "-inf" || d + 0 <= limit) }'
}
