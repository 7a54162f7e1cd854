# Shared by the Windows page tests (sourced).

# A PDF's text, laid out, with what differs between two runs of the same report set aside: the
# print date and time and the user's name.
texto() {
  pdftotext -layout "$1" - | sed -E 's#[0-9]{2}/[0-9]{2}/[0-9]{4} [0-9]{2}:[0-9]{2}(:[0-9]{2})?#<data>#g; s/Usuário: *[^ ]+/Usuário: <usuário>/g'
}
