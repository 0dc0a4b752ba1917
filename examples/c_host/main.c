/* A minimal C host of VandrelCalc: evaluates the expressions given as arguments (or a
 * short demonstration), shows the error box on standard output and lists the variables. */
#include <stdio.h>

#include <vandrelcalc/vandrelcalc.h>

/* Writes each line of text (the component's line breaks are CR LF) after indent. */
static void PrintIndented(const char* text, const char* indent) {
  int line_start = 1;
  for (; *text != '\0'; ++text) {
    if (*text == '\r') continue;
    if (line_start) fputs(indent, stdout);
    putchar(*text);
    line_start = *text == '\n';
  }
  if (!line_start) putchar('\n');
}

/* The host's error box. The evaluation waits until it returns, as it would for a modal
 * message box. */
static void ShowErrorBox(void* user, const char* caption_utf8, const char* text_utf8) {
  (void)user;
  printf("  error box \"%s\":\n", caption_utf8);
  PrintIndented(text_utf8, "    ");
}

int main(int argc, char** argv) {
  static const char* const demo[] = {"x=6*7", "x/4", "(x-2)*(x+2)", "1/0", "' a note"};
  const char* const* expressions = (const char* const*)argv + 1;
  int count = argc - 1;
  if (count == 0) {
    expressions = demo;
    count = (int)(sizeof demo / sizeof demo[0]);
  }

  vandrelcalc_instance* calc = NULL;
  vandrelcalc_status status = vandrelcalc_create(&calc);
  if (status != VANDRELCALC_OK) {
    fprintf(stderr, "no calculator: %s\n", vandrelcalc_status_text(status));
    return 1;
  }
  vandrelcalc_set_error_box(calc, ShowErrorBox, NULL);

  for (int i = 0; i < count; ++i) {
    /* A result always fits VANDRELCALC_RESULT_CAPACITY bytes. */
    char result[VANDRELCALC_RESULT_CAPACITY];
    size_t size = sizeof result;
    printf("%s\n", expressions[i]);
    status = vandrelcalc_evaluate(calc, expressions[i], result, &size, NULL, NULL);
    if (status != VANDRELCALC_OK) {
      printf("  failed: %s\n", vandrelcalc_status_text(status));
      continue;
    }
    printf("  = %s", result);
    if (vandrelcalc_error_captured(calc)) printf(" (error %d)", vandrelcalc_error_number(calc));
    putchar('\n');
  }

  /* A library-owned text: released with vandrelcalc_free. */
  char* listing = NULL;
  if (vandrelcalc_vars_list_alloc(calc, &listing) == VANDRELCALC_OK) {
    puts("variables:");
    PrintIndented(listing, "  ");
  }
  vandrelcalc_free(listing);
  vandrelcalc_destroy(calc);
  return 0;
}
