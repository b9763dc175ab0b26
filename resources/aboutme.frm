object AboutBox: TAboutBox
  Left = 200
  Top = 150
  BorderIcons = []
  BorderStyle = bsDialog
  Caption = 'About PIXMORPH'
  ClientHeight = 159
  ClientWidth = 356
  Font.Color = clBlack
  Font.Height = -13
  Font.Name = 'System'
  Font.Style = []
  Position = poDesigned
  PixelsPerInch = 96
  TextHeight = 16
  object Panel1: TPanel
    Left = 10
    Top = 8
    Width = 336
    Height = 132
    BevelInner = bvLowered
    BevelOuter = bvNone
    Caption = ''
    TabOrder = 0
    object FountainFill1: TFountainFill
      Left = 1
      Top = 1
      Width = 334
      Height = 130
      Align = alClient
      FromColor = clRed
      ToColor = clMaroon
    end
    object DSLabel1: TDSLabel
      Left = 74
      Top = 25
      Width = 224
      Height = 24
      Caption = 'Courtesy of Morvane'
      Font.Color = clSilver
      Font.Height = -21
      Font.Name = 'Arial'
      Font.Style = [fsBold]
      ParentFont = False
      ShadowOffset = 3
      Transparent = True
    end
    object DSLabel2: TDSLabel
      Left = 123
      Top = 55
      Width = 131
      Height = 18
      Caption = 'pixmorph.example'
      Font.Color = clSilver
      Font.Height = -15
      Font.Name = 'Arial'
      Font.Style = [fsBold]
      ParentFont = False
      ShadowOffset = 2
      Transparent = True
    end
    object DSLabel3: TDSLabel
      Left = 19
      Top = 97
      Width = 70
      Height = 16
      Caption = 'Version 1.1'
      Font.Color = clSilver
      Font.Height = -13
      Font.Name = 'Arial'
      Font.Style = [fsBold]
      ParentFont = False
      ShadowOffset = 3
      Transparent = True
    end
    object Panel2: TPanel
      Left = 23
      Top = 19
      Width = 37
      Height = 37
      BevelWidth = 2
      Caption = ''
      TabOrder = 0
      object Image1: TImage
        Left = 2
        Top = 2
        Width = 33
        Height = 33
        Align = alClient
        Picture = 'about_image'
        Stretch = True
      end
    end
    object BitBtn1: TBitBtn
      Left = 246
      Top = 90
      Width = 60
      Height = 29
      Caption = ''
      Glyph = 'about_ok'
      TabOrder = 1
      OnClick = BitBtn1Click
    end
  end
end
