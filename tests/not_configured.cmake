# Stands for a part of the suite that this build could not configure: fails,
# saying what is missing and how to get it.
message(FATAL_ERROR "Not configured: ${WHAT}")
