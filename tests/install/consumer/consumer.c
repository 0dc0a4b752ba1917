/* An outside C program on the package, installed or added with add_subdirectory: the C API
 * only. */
#include <stdio.h>
#include <string.h>

#include <vandrelcalc/vandrelcalc.h>

int main(void) {
  vandrelcalc_instance* calc = NULL;
  if (vandrelcalc_create(&calc) != VANDRELCALC_OK) return 1;
  /* Collects the checks instead of returning at once, so the instance is destroyed even when one
     fails. */
  int holds = 1;

  char* result = NULL;
  holds &= vandrelcalc_evaluate_alloc(calc, "y=(1+2)*4", &result, NULL) == VANDRELCALC_OK;
  /* The null test comes first because strcmp must not receive a null pointer. */
  holds &= result != NULL && strcmp(result, "12") == 0;
  vandrelcalc_free(result);
  holds &= vandrelcalc_numerical_result(calc) == 12.0;

  char value[VANDRELCALC_RESULT_CAPACITY];
  size_t size = sizeof value;
  holds &= vandrelcalc_get_variable_value(calc, "y", value, &size) == VANDRELCALC_OK;
  holds &= strcmp(value, "12") == 0;

  /* The size is passed by pointer and may have been changed by the call above, so the full
     capacity is set again. */
  size = sizeof value;
  vandrelcalc_set_error_show_enabled(calc, 0);
  /* A faulty expression still returns VANDRELCALC_OK; the text and the error number report it. */
  holds &= vandrelcalc_evaluate(calc, "(1", value, &size, NULL, NULL) == VANDRELCALC_OK;
  holds &= strcmp(value, "Error") == 0 && vandrelcalc_error_number(calc) == 1;
  holds &= strcmp(vandrelcalc_version(), VANDRELCALC_VERSION_STRING) == 0;
  vandrelcalc_destroy(calc);

  if (!holds) {
    fputs("consumer: a check failed\n", stderr);
    return 1;
  }
  puts("consumer: ok");
  return 0;
}
