# The control's identity as a component: the names, identifiers, version and member table
# of its type library, written once. The C++ constants (control/identity.hpp and
# control/members.hpp, configured from the templates in internal/control) and the Windows
# type library (platform/windows/vandrelcalc.idl.in) are both made from this list, so the
# two cannot disagree.

# The type library; its ProgID is "type library name.class name".
set(VANDRELCALC_TYPE_LIBRARY_NAME VandrelCalcLib)
set(VANDRELCALC_TYPE_LIBRARY_HELP_STRING VandrelCalcLib)
set(VANDRELCALC_TYPE_LIBRARY_MAJOR_VERSION 1)
set(VANDRELCALC_TYPE_LIBRARY_MINOR_VERSION 0)
set(VANDRELCALC_TYPE_LIBRARY_GUID 44825EF9-2183-43EF-AB72-D347BFE344E6)

# The class, a control.
set(VANDRELCALC_CLASS_NAME VandrelCalc)
set(VANDRELCALC_CLASS_GUID 03E5A847-898B-4876-B15D-402D417FF8DC)

# The default interface, dual: IDispatch and the members below.
set(VANDRELCALC_DEFAULT_INTERFACE_NAME _VandrelCalc)
set(VANDRELCALC_DEFAULT_INTERFACE_GUID AEB1FA50-4E7D-4E7E-A3DC-B35163A25D4A)

# The default source interface: the control raises no events, so it has no members.
set(VANDRELCALC_EVENT_INTERFACE_NAME __VandrelCalc)
set(VANDRELCALC_EVENT_INTERFACE_GUID 46DF8DF2-23C0-4F6F-B76F-3887865EB337)

# The toolbox picture (resources/toolbox.bmp) among the server's resources.
set(VANDRELCALC_TOOLBOX_BITMAP_RESOURCE_ID 30000)

# The members of the default interface, a row for each slot in slot order; a property with
# a get and a put has a row for each, both with its one member id. The columns: name; kind
# (Method, PropertyGet, PropertyPut); member id; the parameters as name:type:direction,
# several joined by ",", or "-" for none; the result type, None for no result. The types
# are Boolean, Int16, Double and Text; a parameter is In (by value) or InOut (by
# reference, written back). No parameter may be named like a member in any case: the type
# library keeps one case-insensitive table of names.
set(VANDRELCALC_MEMBERS
  ClearVarList        Method       0x60030031  -                  None
  GetVariableValue    Method       0x60030032  varName:Text:In    Text
  GetExpressionValue  Method       0x60030034  Exp:Text:InOut     Text
  ShowAbout           Method       0x60030035  -                  None
  ErrorShowEnabled    PropertyGet  0x68030005  -                  Boolean
  ErrorShowEnabled    PropertyPut  0x68030005  NewVal:Boolean:In  None
  NumericalResult     PropertyGet  0x68030004  -                  Double
  VarsList            PropertyGet  0x68030003  -                  Text
  ErrorCaptured       PropertyGet  0x68030002  -                  Boolean
  ErrorNumber         PropertyGet  0x68030001  -                  Int16
  ErrorWindowCaption  PropertyGet  0x68030000  -                  Text
  ErrorWindowCaption  PropertyPut  0x68030000  NewVal:Text:In     None)
