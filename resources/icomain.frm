object MainForm: TMainForm
  Left = 50
  Top = 50
  BorderIcons = [biSystemMenu, biMinimize]
  BorderStyle = bsSingle
  Caption = 'Icon-to-Bitmap  Conversion Tool from Morvane'
  ClientHeight = 302
  ClientWidth = 566
  Color = clCaptionText
  Font.Color = clBlue
  Font.Height = -11
  Font.Name = 'Arial'
  Font.Style = []
  KeyPreview = True
  Position = poDesigned
  OnClose = FormClose
  OnCreate = FormCreate
  OnKeyPress = FormKeyPress
  OnShow = FormShow
  object TopPanel: TPanel
    Left = 0
    Top = 0
    Width = 566
    Height = 34
    Align = alTop
    Font.Color = clBlack
    Font.Height = -12
    Font.Name = 'Arial'
    Font.Style = []
    ParentFont = False
    ParentShowHint = False
    ShowHint = True
    TabOrder = 0
    object CopyBmp: TBitBtn
      Left = 11
      Top = 2
      Width = 46
      Height = 30
      Hint = 'Converts  selected  ICO  image and saves it to a BMP file in the directory of your choice. '
      TabOrder = 0
      OnClick = CopyBmpClick
      Glyph = 'tb_convert'
    end
    object CopyIcon: TBitBtn
      Left = 64
      Top = 2
      Width = 46
      Height = 30
      Hint = 'Copy the selected ICO or BMP file to the directory of your choice.'
      TabOrder = 1
      Glyph = 'tb_copyfile'
      NumGlyphs = 2
      OnClick = CopyIconClick
    end
    object NewDirBtn: TBitBtn
      Left = 116
      Top = 2
      Width = 46
      Height = 30
      Hint = 'Create a new directory.'
      TabOrder = 2
      Glyph = 'tb_newdir'
      OnClick = NewDirBtnClick
    end
    object ClipButton: TBitBtn
      Left = 169
      Top = 2
      Width = 46
      Height = 30
      Hint = 'Copies the current image into the clipboard'
      TabOrder = 3
      OnClick = ClipButtonClick
      Glyph = 'tb_clip'
      Layout = blGlyphTop
    end
    object DeleteButton: TBitBtn
      Left = 239
      Top = 2
      Width = 46
      Height = 30
      Hint = 'Delete selected ICO/BMP file.'
      TabOrder = 4
      Glyph = 'tb_trash'
      OnClick = DeleteButtonClick
    end
    object CadBtn: TSpeedButton
      Left = 434
      Top = 3
      Width = 125
      Height = 30
      AllowAllUp = True
      GroupIndex = 1
      Down = True
      Caption = 'Button Sizer'
      Glyph = 'tb_sizer'
      OnClick = CadBtnClick
    end
  end
  object BottomPanel: TPanel
    Left = 0
    Top = 280
    Width = 566
    Height = 22
    Align = alBottom
    Alignment = taLeftJustify
    BevelOuter = bvLowered
    Font.Color = clBlue
    Font.Height = -12
    Font.Name = 'Arial'
    Font.Style = [fsBold]
    ParentFont = False
    TabOrder = 1
    object BmpPanel: TPanel
      Left = 432
      Top = 1
      Width = 133
      Height = 20
      Align = alRight
      BevelOuter = bvLowered
      Caption = ' ICO size = 32 x 32'
      Font.Color = clBlue
      Font.Height = -12
      Font.Name = 'Arial'
      Font.Style = []
      ParentFont = False
      TabOrder = 0
    end
    object Sizer: TStretchHandle
      Left = 322
      Top = -2
      Width = 24
      Height = 24
      SecondaryColor = clSilver
      GridX = 1
      GridY = 1
      Enabled = False
      Visible = False
      OnMouseUp = SizerMouseUp
    end
  end
  object LeftPanel: TPanel
    Left = 0
    Top = 34
    Width = 129
    Height = 246
    Align = alLeft
    BevelOuter = bvLowered
    TabOrder = 2
    object SrcDir: TDirTree
      Left = 1
      Top = 1
      Width = 127
      Height = 223
      Align = alClient
      Options = []
      Font.Color = clBlue
      Font.Height = -12
      Font.Name = 'Arial'
      Font.Style = [fsBold]
      ParentFont = False
      TabOrder = 0
      OnClick = SrcDirClick
    end
    object SrcDrive: TTabDrive
      Left = 1
      Top = 224
      Width = 127
      Height = 21
      Align = alBottom
      Font.Height = -11
      Font.Name = 'MS Sans Serif'
      ParentFont = False
      Tabs.Strings = (' a ' ' c ' ' d ' ' e ' ' f ' ' g ')
      TabIndex = 1
      DirTreeBox = SrcDir
      SnapOnDirBox = True
    end
  end
  object GridPanel: TPanel
    Left = 129
    Top = 34
    Width = 301
    Height = 246
    Align = alLeft
    BevelOuter = bvLowered
    Caption = 'No ICO/BMP files present'
    Font.Color = clBlue
    Font.Height = -16
    Font.Name = 'Arial'
    Font.Style = [fsBold]
    ParentFont = False
    TabOrder = 3
    object Grid: TMyGrid
      Left = 1
      Top = 1
      Width = 299
      Height = 244
      Align = alClient
      ColCount = 5
      DefaultColWidth = 56
      DefaultRowHeight = 48
      FixedCols = 0
      FixedRows = 0
      GridLineWidth = 0
      RowCount = 5
      ScrollBars = ssVertical
      Font.Color = clRed
      Font.Height = -8
      Font.Name = 'Small Fonts'
      Font.Style = []
      ParentFont = False
      TabOrder = 0
      OnClick = GridClick
      OnDrawCell = GridDrawCell
    end
  end
  object RightPanel: TPanel
    Left = 430
    Top = 34
    Width = 136
    Height = 246
    Align = alClient
    BevelOuter = bvLowered
    TabOrder = 4
    object Label3: TLabel
      Left = 23
      Top = 3
      Caption = 'Glyph position'
    end
    object Label4: TLabel
      Left = 11
      Top = 140
      Caption = 'Glyph size'
    end
    object GlyphSize: TLabel
      Left = 67
      Top = 140
      Width = 55
      Height = 14
      AutoSize = False
      Caption = '32 x 32'
    end
    object Label5: TLabel
      Left = 11
      Top = 156
      Caption = 'Buttn size'
    end
    object ButtonSize: TLabel
      Left = 67
      Top = 156
      Width = 56
      Height = 14
      AutoSize = False
      Caption = '100 x 40'
    end
    object Image: TSimage
      Left = 38
      Top = 98
      Width = 32
      Height = 32
      Visible = False
    end
    object OvcStarSpinner1: TOvcStarSpinner
      Left = 42
      Top = 178
      Width = 53
      Height = 49
      Hint = 
        'Use star button to alter the size of the button glyph.  Click on the center of the star to reset to 32x32'
      ShowHint = True
      Step = 1
      StarBorder = True
      OnClick = OvcStarSpinner1Click
    end
    object Rb1: TRadioButton
      Left = 9
      Top = 18
      Width = 50
      Height = 17
      Caption = 'Left'
      TabOrder = 0
      OnClick = Rb1Click
    end
    object Rb2: TRadioButton
      Left = 9
      Top = 35
      Width = 50
      Height = 17
      Caption = 'Top'
      TabOrder = 1
      OnClick = Rb1Click
    end
    object Rb3: TRadioButton
      Left = 65
      Top = 18
      Width = 60
      Height = 17
      Caption = 'Bottom'
      TabOrder = 2
      OnClick = Rb1Click
    end
    object Rb4: TRadioButton
      Left = 65
      Top = 35
      Width = 60
      Height = 17
      Caption = 'Right'
      TabOrder = 3
      OnClick = Rb1Click
    end
    object BtnText: TCheckBox
      Left = 11
      Top = 56
      Width = 82
      Height = 17
      Caption = 'Text in button'
      TabOrder = 4
      OnClick = BtnTextClick
    end
    object TestButton: TBitBtn
      Left = 15
      Top = 92
      Width = 100
      Height = 40
      TabOrder = 5
      OnClick = TestButtonClick
    end
  end
  object Ks: TKSTransForm
    Active = True
    BarHeight = 30
    ButtonsLeft = 1
    ButtonsRight = 4
    ButtonRightGap = True
    ButtonLeftWidth = 36
    ButtonRightWidth = 36
    Button1.Style = fbsToggle
    Button1.Glyph = 'ks_ico'
    Button1.GlyphDown = 'ks_bmp'
    Button3.Style = fbsToggle
    Button3.Glyph = 'ks_bulb'
    Button4.Glyph = 'ks_logo'
    Button5.Glyph = 'ks_help'
    Button6.Glyph = 'ks_close'
    CaptionFont.Color = clWhite
    CaptionFont.Height = -12
    CaptionFont.Name = 'Arial'
    CaptionFont.Style = [fsBold]
    CaptionFontInactive.Color = clBlack
    CaptionFontInactive.Height = -12
    CaptionFontInactive.Name = 'Arial'
    CaptionFontInactive.Style = [fsBold]
    CaptionHorzPos = chpLeft
    CaptionMargin = 6
    FrameStyle = fsWindows95
    FrameWidth = 4
    FrameCorners = False
    FrameCornerSize = 24
    MinWidth = 320
    MinHeight = 240
    SizeControl = True
    SizeStyle = szNone
    OnButtonClick = KsButtonClick
  end
  object SaveDlg: TSaveDialog
    DefaultExt = 'bmp'
    Filter = 'Bitmap files|*.bmp'
  end
  object PopWin: TRopWin
    Brush.Color = clWhite
    Brush.Style = bsSolid
    Font.Color = clBlack
    Font.Height = -12
    Font.Name = 'Arial'
    Font.Style = []
    TimeClose = 0
    xPos = 0
    yPos = 0
  end
  object BalloonHint1: TBalloonHint
    BorderColor = clBlack
    Color = 8454143
    Font.Charset = DEFAULT_CHARSET
    Font.Color = clWindowText
    Font.Height = -13
    Font.Name = 'System'
    Font.Style = []
    MaxWidth = -4
    Operation = boDefault
    Position = bpAboveRight
    ShadowDepth = 8
    Shape = bsRectangle
    Style = hsSystem
    Active = True
  end
  object OvcController1: TOvcController
    EntryCommands.TableList = ('Default' True 'WordStar' False 'Grid' False)
  end
end
